// Session runner edge cases outside the scripted sessions: creation from documents, sessions
// with nothing to study, steps complete as soon as they are built, and queries that must not
// disturb the session.

#include "qw/step_runner.h"

#include "engine_test_support.h"
#include "qw/core_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qw {
namespace {

std::vector<StudyEffect::Type> types(const StepTransitionOutput &o) {
    std::vector<StudyEffect::Type> t;
    for (const auto &e : o.effects)
        t.push_back(e.type());
    return t;
}

using T = StudyEffect::Type;

// The built-in configuration with one extra pipeline for `skill` (stages 1..5) and extra
// typing policies: "fill" fills in punctuation whatever the hint, "advance" and "vi_advance"
// move on past a wrong key.
std::shared_ptr<const SessionConfigSnapshot> config_with(const std::string &skill,
                                                         std::vector<StepSpec> steps) {
    StudyConfigV2 c = SessionConfigSnapshot::bundled()->config();
    TypingPolicy fill = c.typingPolicies.at("en_default");
    fill.autoFillPunctuation = AutoFill::Always;
    c.typingPolicies["fill"] = fill;
    TypingPolicy advance = c.typingPolicies.at("en_default");
    advance.onWrongChar = OnWrongChar::AdvanceMarkBad;
    c.typingPolicies["advance"] = advance;
    advance.lang = Lang::Vi;
    advance.viMethod = ViMethod::Telex;
    c.typingPolicies["vi_advance"] = advance;
    Pipeline p;
    p.id = skill;
    p.skills = {skill};
    p.rows.push_back(PipelineRow{{1, 5}, std::move(steps)});
    c.pipelines.insert(c.pipelines.begin(), std::move(p));
    return std::make_shared<SessionConfigSnapshot>(
        std::move(c), SessionConfigSnapshot::bundled()->prefs(), ConfigSource::Bundled);
}

using test::spec;

SessionInput input(std::string skill, std::vector<std::pair<std::string, std::string>> items) {
    SessionInput in;
    in.document.lessonKey = "k";
    in.document.skill = std::move(skill);
    for (auto &[ref, en] : items) {
        Item it;
        it.itemRef = ref;
        it.en = en;
        in.document.items.push_back(std::move(it));
    }
    in.device = "d";
    in.baseline_cpm = 180;
    return in;
}

TEST(StepRunner, NothingToStudyFinishesAtOnce) {
    // No items; items whose plan is empty (no row covers the stage) are left out.
    StepSpec listen = spec(StepKind::Listen);
    auto cfg = config_with("x", {listen});
    StudyConfigV2 c = cfg->config();
    c.pipelines[0].rows[0].mastery = {5, 5};
    auto uncovered =
        std::make_shared<SessionConfigSnapshot>(c, cfg->prefs(), ConfigSource::Bundled);

    struct Case {
        const char *name;
        std::shared_ptr<const SessionConfigSnapshot> config;
        SessionInput in;
    };
    Case cases[] = {
        {"no items", cfg, input("x", {})},
        {"no step planned", uncovered, input("x", {{"a", "hi"}, {"b", "go"}})},
    };
    for (auto &c : cases) {
        StepRunner r(c.config, std::move(c.in), 5);
        const auto &o = r.initial_output();
        EXPECT_EQ(types(o), (std::vector<T>{T::CancelPending, T::SessionFinished})) << c.name;
        ASSERT_TRUE(o.phase && o.typing && o.display && o.metrics) << c.name;
        EXPECT_TRUE(o.phase->finished) << c.name;
        EXPECT_FALSE(o.phase->step) << c.name;
        EXPECT_EQ(o.display->hint, HintLevel(3)) << c.name; // no step: the whole text
        EXPECT_TRUE(o.display->show_text) << c.name;
        EXPECT_TRUE(r.finished()) << c.name;
        // A finished session ignores everything.
        auto after = r.send(InputEvent::command(ShortcutCmd::exit()), 6);
        EXPECT_TRUE(after.effects.empty() && !after.phase && !after.typing) << c.name;
        EXPECT_FALSE(r.exited()) << c.name;
    }
}

TEST(StepRunner, StepCompleteWhenBuiltIsPassedWithoutARecord) {
    // "?!" is all punctuation: the "fill" policy types it for the learner.
    auto cfg = config_with("x", {spec(StepKind::TypeEn, "fill"), spec(StepKind::Listen)});
    StepRunner r(cfg, input("x", {{"a", "?!"}}), 5);
    EXPECT_EQ(
        types(r.initial_output()),
        (std::vector<T>{T::CancelPending, T::Focus, T::CancelPending, T::PlayAudio, T::Focus}));
    EXPECT_EQ(r.initial_output().phase->step->kind, StepKind::Listen);
    EXPECT_EQ(r.initial_output().display->phase_key, "0:0:1:2");
    EXPECT_TRUE(r.attempts().empty());

    // Every step of every item done at once: the session ends in its creation.
    auto all = config_with("x", {spec(StepKind::TypeEn, "fill")});
    StepRunner done(all, input("x", {{"a", "?!"}, {"b", "..."}}), 5);
    EXPECT_TRUE(done.finished());
    EXPECT_EQ(types(done.initial_output()),
              (std::vector<T>{T::CancelPending, T::Focus, T::CancelPending, T::Focus,
                              T::CancelPending, T::SessionFinished}));
}

TEST(StepRunner, LoweringTheHintCanCompleteAPunctuationStep) {
    // At hint 3 punctuation is typed; at hint 2 it is filled, which leaves nothing to type.
    auto cfg = config_with("x", {spec(StepKind::TypeEn, "en_default"), spec(StepKind::Listen)});
    StepRunner r(cfg, input("x", {{"a", "?!"}}), 5);
    ASSERT_EQ(r.current_step()->kind, StepKind::TypeEn);
    auto o = r.send(InputEvent::command(ShortcutCmd::hint(2)), 10);
    EXPECT_EQ(types(o), (std::vector<T>{T::PersistAttempt, T::MasteryChanged, T::Sfx, T::Feedback,
                                        T::CancelPending, T::PlayAudio, T::Focus}));
    EXPECT_EQ(r.current_step()->kind, StepKind::Listen);
    ASSERT_EQ(r.attempts().size(), 1u);
    EXPECT_EQ(r.attempts()[0].hint, HintLevel(3)); // the turn keeps the highest hint
    EXPECT_FALSE(r.attempts()[0].skipped);
}

TEST(StepRunner, CreationFromDocuments) {
    auto cfg = SessionConfigSnapshot::bundled();
    const std::string lesson =
        R"({"lessonKey":"k","skill":"vocab","items":[{"itemRef":"a","en":"hi","vi":"chào"}]})";

    // Blank memory (any Unicode white space) and an empty object are the same session.
    auto a = StepRunner::create(cfg, lesson, "{}", 180, "d", 1, 10);
    EXPECT_EQ(a.memory_json(), "{}");
    for (const char *blank : {"", " \n", "\t\r", "\u00A0", "\u3000", "\f", "\v", " \u2028 "}) {
        SCOPED_TRACE(testing::PrintToString(blank));
        auto b = StepRunner::create(cfg, lesson, blank, 180, "d", 1, 10);
        EXPECT_EQ(b.initial_output(), a.initial_output());
        EXPECT_EQ(b.memory_json(), "{}");
    }

    // Known memory sets the stage the item is planned and shown with.
    auto known = StepRunner::create(cfg, lesson, R"({"a":{"n":3,"m":3}})", 180, "d", 1, 10);
    EXPECT_EQ(known.initial_output().phase->stage, MasteryStage(4));
    EXPECT_EQ(known.memory_json(), R"({"a":{"n":3,"m":3,"d":0.0,"h":[]}})");
    EXPECT_EQ(known.config_version(), cfg->version());

    struct Bad {
        const char *lesson;
        const char *memory;
    };
    const Bad bad[] = {
        {"{", ""},
        {R"({"lessonKey":"k","items":[]})", ""},       // no skill
        {lesson.c_str(), R"({"a":{"h":[{"at":1}]}})"}, // a sighting without its keys
        {lesson.c_str(), "[]"},
    };
    for (const auto &x : bad) {
        try {
            StepRunner::create(cfg, x.lesson, x.memory, 180, "d", 1, 10);
            ADD_FAILURE() << x.lesson << " / " << x.memory;
        } catch (const CoreError &e) {
            EXPECT_EQ(e.kind(), CoreError::Kind::Json) << e.text();
        }
    }
}

TEST(StepRunner, WrongKeyThatMovesOnCountsAsWrongInLiveMetrics) {
    struct Case {
        const char *name;
        StepKind kind;
        const char *policy, *en, *vi, *keys;
        std::int32_t ok, errs;
    } cases[] = {
        {"English", StepKind::TypeEn, "advance", "hello", "", "hxl", 2, 1},
        {"Vietnamese", StepKind::TypeVi, "vi_advance", "hello", "được", "kuo", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto cfg = config_with("x", {spec(c.kind, c.policy)});
        SessionInput in = input("x", {{"a", c.en}});
        in.document.items[0].vi = c.vi;
        StepRunner r(cfg, std::move(in), 5);
        std::optional<MetricsSnapshot> m;
        double now = 100;
        for (char k : std::string(c.keys)) {
            auto o = r.send(InputEvent::character(std::string(1, k)), now += 100);
            // The key still moves on with a click; only the counting changes.
            EXPECT_EQ(types(o), std::vector<T>{T::Sfx});
            if (o.metrics)
                m = o.metrics;
        }
        ASSERT_TRUE(m);
        EXPECT_EQ(m->keys, 3);
        EXPECT_EQ(m->ok, c.ok);
        EXPECT_EQ(m->errs, c.errs);
        EXPECT_EQ(m->acc, 67);
        EXPECT_EQ(r.snapshot().typing.cursor, 3u);
    }
}

TEST(StepRunner, QueriesDoNotDisturbTheSession) {
    auto cfg = config_with("x", {spec(StepKind::TypeEn, "en_default")});
    StepRunner r(cfg, input("x", {{"a", "hello"}}), 5);
    r.send(InputEvent::character("h"), 100);
    const StepSnapshot snap = r.snapshot();
    EXPECT_EQ(snap.typing.cursor, 1u);
    EXPECT_EQ(snap.config_version, cfg->version());
    EXPECT_FALSE(r.pending_attempts(150).empty());
    EXPECT_TRUE(r.bilingual_rows().empty());
    // Nothing changed since the last output, whatever was asked in between.
    auto o = r.send(InputEvent::backspace(), 200);
    EXPECT_TRUE(!o.typing && !o.phase && !o.display && !o.metrics && o.effects.empty());
    EXPECT_EQ(r.snapshot(), snap);
    EXPECT_TRUE(r.attempts().empty());
}

} // namespace
} // namespace qw
