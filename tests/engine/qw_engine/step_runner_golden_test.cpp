// Scripted study sessions compared output by output with golden files: every line of a golden
// file is one event and the complete output it gave (parts and effects), in canonical JSON.
// Set QW_UPDATE_GOLDEN=1 to rewrite the files, then read the diff before keeping it.

#include "qw/step_runner.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qw {
namespace {

struct Ev {
    InputEvent event;
    double now;
};

std::vector<Ev> keys(std::string_view text, double start, double gap = 150) {
    std::vector<Ev> out;
    for (char c : text) {
        out.push_back({InputEvent::character(std::string(1, c)), start});
        start += gap;
    }
    return out;
}

Ev cmd(ShortcutCmd c, double now) {
    return {InputEvent::command(c), now};
}

Ev commit(double now) {
    return {InputEvent::commit(), now};
}

std::vector<Ev> join(std::initializer_list<std::vector<Ev>> parts) {
    std::vector<Ev> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

using test::item;

// The built-in configuration with extra pipelines first and some learner switches changed.
std::shared_ptr<const SessionConfigSnapshot> config_with(std::vector<Pipeline> extra,
                                                         const PrefMap &changed) {
    StudyConfigV2 c = SessionConfigSnapshot::bundled()->config();
    PrefMap prefs = SessionConfigSnapshot::bundled()->prefs();
    for (const auto &[k, v] : changed)
        prefs[k] = v;
    c.pipelines.insert(c.pipelines.begin(), extra.begin(), extra.end());
    return std::make_shared<SessionConfigSnapshot>(std::move(c), std::move(prefs),
                                                   ConfigSource::Bundled);
}

Pipeline pipeline(std::string skill, std::vector<StepSpec> steps) {
    Pipeline p;
    p.id = skill;
    p.skills = {skill};
    p.rows.push_back(PipelineRow{{1, 5}, std::move(steps)});
    return p;
}

using test::spec;

std::string golden_path(const std::string &name) {
    const char *root = std::getenv("QW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/engine/qw_engine/golden/" + name + ".jsonl";
}

std::string line_of(const char *label, const std::string &event, double now,
                    const StepTransitionOutput &out) {
    std::string s = "{\"event\":";
    s += event.empty() ? std::string("\"") + label + "\"" : event;
    s += ",\"now\":";
    append_json_double(s, now);
    s += ",\"output\":";
    s += to_json_text(out);
    s += "}";
    return s;
}

// Runs the script and compares the lines with the golden file.
void check_golden(const std::string &name, StepRunner &runner, double created_at,
                  const std::vector<Ev> &script) {
    std::vector<std::string> got;
    got.push_back(line_of("created", "", created_at, runner.initial_output()));
    for (const Ev &e : script)
        got.push_back(line_of("", to_json_text(e.event), e.now, runner.send(e.event, e.now)));

    const std::string path = golden_path(name);
    if (std::getenv("QW_UPDATE_GOLDEN")) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        for (const auto &l : got)
            f << l << '\n';
        return;
    }
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f) << "missing golden file " << path;
    std::vector<std::string> want;
    for (std::string l; std::getline(f, l);)
        want.push_back(l);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << name << " line " << i + 1;
}

SessionInput golden_input(std::string skill, std::vector<Item> items, std::uint64_t seed = 7) {
    SessionInput in;
    in.document.lessonKey = "golden";
    in.document.skill = std::move(skill);
    in.document.items = std::move(items);
    in.device = "dev-1";
    in.baseline_cpm = 180;
    in.seed = seed;
    return in;
}

// Built-in vocabulary plan of new items without the meaning and quiz steps: two English rounds,
// read aloud on show (first round) and on done.
TEST(StepRunnerGolden, WholeLessonTypedCleanly) {
    auto cfg = config_with({}, {{"quiz", false}, {"type_meaning", false}});
    StepRunner r(cfg, golden_input("vocab", {item("w1", "hi", "chào"), item("w2", "go", "đi")}),
                 1000);
    check_golden("clean_lesson", r, 1000,
                 join({keys("hi", 2000), keys("hi", 3000), keys("go", 4000), keys("go", 5000)}));
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(r.attempts().size(), 4u);
    EXPECT_EQ(r.memory_json(),
              to_json_text(r.memory())); // the accessor is the canonical document
}

// Two wrong keys make the first round a struggle: the item comes back in the wrong-clearing
// pass after the last item, with one English step at the hint of its new stage.
TEST(StepRunnerGolden, WrongKeysAndTheWrongClearingPass) {
    auto cfg = config_with({}, {{"quiz", false}, {"type_meaning", false}});
    StepRunner r(cfg, golden_input("vocab", {item("w1", "hi", "chào"), item("w2", "go", "đi")}),
                 1000);
    check_golden("wrong_keys", r, 1000,
                 join({keys("hxyi", 2000), keys("hi", 3000), keys("go", 4000), keys("go", 5000),
                       keys("hi", 6000)}));
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(r.wrong_queue(), (std::vector<std::size_t>{0}));
}

// A wrong answer inserts an English retyping step right after the quiz; a right one lifts a new
// item to stage 1; a digit after answering continues like Enter; Skip passes a quiz unrecorded.
TEST(StepRunnerGolden, QuizAnswersAndTheInsertedRetypeStep) {
    StepSpec quiz = spec(StepKind::Quiz);
    quiz.onWrong = QuizOnWrong::InsertRetypeEn;
    auto cfg = config_with({pipeline("quizdrill", {quiz})}, {});
    StepRunner r(cfg,
                 golden_input("quizdrill", {item("a", "hi", "chào"), item("b", "go", "đi"),
                                            item("c", "cat", "mèo")}),
                 1000);
    // With seed 7 the options of "a" and "b" are [chào, mèo, đi], of "c" [đi, mèo, chào].
    check_golden("quiz", r, 1000,
                 join({{cmd(ShortcutCmd::choose(2), 2000), commit(2100)},
                       keys("hi", 2200),
                       {cmd(ShortcutCmd::choose(5), 3000), cmd(ShortcutCmd::choose(3), 3100),
                        cmd(ShortcutCmd::choose(1), 3200), cmd(ShortcutCmd::skip(), 3300)}}));
    EXPECT_TRUE(r.finished());
}

// Listening three times, meaning toggle, hint changes, a half-typed skip, self-rating, hand-set
// stages (the second turn at the same time gets the next float), and leaving mid-turn.
TEST(StepRunnerGolden, CommandsSkipListenHintManualMasteryExit) {
    StepSpec type_en = spec(StepKind::TypeEn);
    type_en.policy = "en_default";
    type_en.hint = 1;
    auto cfg = config_with(
        {pipeline("drill", {spec(StepKind::Listen), type_en, spec(StepKind::SelfRate)})}, {});
    StepRunner r(cfg, golden_input("drill", {item("a", "hi", "chào"), item("b", "go", "đi")}),
                 1000);
    check_golden("commands", r, 1000,
                 join({{{InputEvent::character("x"), 1100},
                        cmd(ShortcutCmd::listen(), 1200),
                        cmd(ShortcutCmd::listen(), 1300),
                        cmd(ShortcutCmd::listen(), 1400),
                        cmd(ShortcutCmd::toggle_meaning(), 1500),
                        commit(1600),
                        cmd(ShortcutCmd::listen(), 1700),
                        cmd(ShortcutCmd::hint(9), 1800),
                        cmd(ShortcutCmd::hint(1), 1900)},
                       keys("h", 2000),
                       {cmd(ShortcutCmd::skip(), 2100), cmd(ShortcutCmd::choose(6), 2200),
                        cmd(ShortcutCmd::choose(3), 2300), cmd(ShortcutCmd::choose(4), 2300),
                        cmd(ShortcutCmd::manual_mastery(7), 2300),
                        cmd(ShortcutCmd::manual_mastery(0), 2400), commit(2500)},
                       keys("g", 2600),
                       {cmd(ShortcutCmd::exit(), 2700), {InputEvent::character("o"), 2800}}}));
    EXPECT_FALSE(r.finished());
    EXPECT_TRUE(r.exited());
    // Exit leaves the step in place: the interrupted turn is still reported, unpersisted.
    auto pending = r.pending_attempts(2900);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].skipped);
    EXPECT_EQ(pending[0].at_ms, 2900);
    EXPECT_EQ(r.attempts().back().at_ms, 2700);
    EXPECT_EQ(r.memory().at("b").manual, 1);
}

// Leaving a bilingual step whose first part is typed and whose second is started stores both
// turns: the meaning as its own step, the English part as skipped.
TEST(StepRunnerGolden, ExitDuringABilingualStep) {
    auto cfg = config_with({}, {});
    StepRunner r(cfg, golden_input("bilingual", {item("a", "go", "đi")}), 1000);
    EXPECT_TRUE(r.pending_attempts(1500).empty());
    check_golden("bilingual_exit", r, 1000,
                 join({keys("ddi", 2000), keys("g", 3000), {cmd(ShortcutCmd::exit(), 3100)}}));
    ASSERT_EQ(r.attempts().size(), 2u);
    EXPECT_EQ(r.pending_attempts(3200).size(), 2u);
}

} // namespace
} // namespace qw
