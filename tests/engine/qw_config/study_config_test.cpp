/*
 * Exercises reading, validating, querying and writing a study configuration, mostly starting from
 * the builtin JSON value that the fixture supplies. Many cases hand the fixture an edit, read the
 * edited value into StudyConfigV2, then compare fields, the whole struct or the exact error text.
 * Written output is compared as text, so key order, number format and spacing are all pinned.
 * Indices such as pipelines[0].rows[1] and numbers such as 2.2 tie the cases to the builtin
 * document, so a change to that document has to be followed here.
 */
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "qw/config_validation.h"
#include "qw/core_error.h"

namespace qw {
namespace {

using test::builtin_value;
using test::edited;
using test::step;

TEST(BuiltinConfig, ReadsValidatesAndRoundTripsInCanonicalForm) {
    const StudyConfigV2 config = read_study_config(builtin_value());
    EXPECT_EQ(validate(config), std::vector<std::string>{});

    // Comparing the structs shows that no compared field is lost on the way through text.
    // Comparing the second text with the first shows that writing is stable, so a saved document
    // does not drift when it is read and saved again.
    const std::string text = write_study_config(config);
    const StudyConfigV2 back = read_json<StudyConfigV2>(text);
    EXPECT_EQ(back, config);
    EXPECT_EQ(to_json_text(back), text);

    // The canonical form: compact, declaration order, maps by key, decimals with ".0".
    EXPECT_EQ(
        text.rfind(
            R"({"schemaVersion":2,"configVersion":"2026.11.27-1","masteryStages":[{"level":0,"nameVi":"Chưa gặp"},)",
            0),
        0u);
    // Fragments are matched anywhere in the text, so their order among one another is not checked.
    // Closing braces inside a fragment do pin what comes last: "telex"}} means viMethod ends its
    // policy and vi_default ends the map. The en_default fragment closes right after
    // recordMastery, so an unset viMethod is left out rather than written as null.
    for (
        const char *fragment : {
            R"("typingPolicies":{"en_default":{"lang":"en","onWrongChar":"block_cursor","autoFillPunctuation":"below_full_hint","caseSensitive":false,"strictSpace":false,"countWpm":true,"recordMastery":true},"en_r1_correction":)",
            R"("vi_default":{"lang":"vi","onWrongChar":"block_cursor","autoFillPunctuation":"always","caseSensitive":false,"strictSpace":false,"countWpm":true,"recordMastery":false,"viMethod":"telex"}})",
            R"("5":{"defaultHint":0,"showImage":false,"audioButtons":[],"glossMode":"hidden","showMeaning":false,"showSentenceMeaning":false,"showExample":false}})",
            R"({"id":"vocab","skills":["vocab","prompt","review","phrase","word","*"],"bilingualOrder":"vi_first","rows":[{"mastery":[1,1],"steps":[{"kind":"type_en","policy":"en_default","rounds":2,"readsOnShow":true,"readsOnDone":true,"onWrong":"none"},)",
            R"({"kind":"quiz","rounds":1,"readsOnShow":false,"readsOnDone":false,"optionalByPref":"quiz","ratio":1.0,"onWrong":"insert_retype_en"})",
            R"("evaluation":{"defaultBaselineCpm":180.0,"fluentRatioFloor":0.85,)",
            R"("weights":{"speedCapRatio":1.15,"hesitationFactor":0.72,"errPenalty":0.25},"requeueOnGrades":["struggle"],)",
            R"("conflictRules":[{"rule":"quiz_off_from_stage","stage":4},{"rule":"min_hint_for_stage","stage":1,"hint":1},)",
            R"("defaultPrefs":{"auto_play":true,"bilingual":true,"quiz":true,"read_word":true,"self_rate":false,"type_meaning":true}})",
        })
        EXPECT_NE(text.find(fragment), std::string::npos) << fragment;
    // The search starts at "evaluation" because earlier names such as "Chưa gặp" hold real spaces.
    // From there on no builtin string has one, so a space could come only from formatting.
    EXPECT_EQ(text.find(' ', text.find("\"evaluation\"")), std::string::npos);
    EXPECT_EQ(text.find("appControl"), std::string::npos);
}

TEST(BuiltinConfig, HoldsTheTablesValues) {
    const StudyConfigV2 c = read_study_config(builtin_value());
    // Asserted rather than expected, because the code below indexes into the list and must not run
    // on a shorter one.
    ASSERT_EQ(c.pipelines.size(), 5u);
    std::vector<std::string> ids;
    for (const auto &p : c.pipelines)
        ids.push_back(p.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"vocab", "grammar", "listening", "passage", "bilingual"}));
    const auto &vocab2 = c.pipelines[0].rows[1].steps;
    ASSERT_EQ(vocab2.size(), 4u);
    EXPECT_EQ(vocab2[2].kind, StepKind::Quiz);
    EXPECT_EQ(vocab2[2].ratio, 0.5);
    EXPECT_EQ(vocab2[2].optionalByPref, Pref::Quiz);
    EXPECT_EQ(vocab2[1].optionalByPref, Pref::TypeMeaning);
    EXPECT_EQ(c.typingPolicies.at("vi_default").viMethod, ViMethod::Telex);
    EXPECT_FALSE(c.typingPolicies.at("en_r1_correction").countWpm);
    EXPECT_EQ(c.evaluation.memKeep, 12u);
    // Exact comparison of decimals works here because the value is carried from the document to
    // the field with no arithmetic in between.
    EXPECT_EQ(c.evaluation.masteryTransitions.intervalMasteredFactor, 2.2);
    EXPECT_EQ(c.evaluation.masteryTransitions.intervalStruggleDays, 0.5);
    EXPECT_EQ(c.defaultPrefs.at("self_rate"), false);
    ASSERT_EQ(c.conflictRules.size(), 4u);
    // The two numbers are stage and hint, in that order, matching "stage":1,"hint":1 in the
    // written form.
    EXPECT_EQ(c.conflictRules[1], (ConflictRule{ConflictRuleKind::MinHintForStage, 1, 1}));
}

TEST(StudyConfigLookups, ByStageSkillAndHintLevel) {
    const StudyConfigV2 c = read_study_config(builtin_value());
    // Addresses are compared, so the lookup must return the stored entry and not a copy; the
    // pointer is good only while that entry exists. Stages outside 1 to 5 are clamped to the
    // nearest end: 0 finds "1" and 9 finds "5".
    EXPECT_EQ(c.display_for(0), &c.displayByMastery.at("1"));
    EXPECT_EQ(c.display_for(3), &c.displayByMastery.at("3"));
    EXPECT_EQ(c.display_for(9), &c.displayByMastery.at("5"));
    EXPECT_EQ(c.pipeline_for("listening")->id, "listening");
    // No pipeline has the id "writing", so this match comes from a skills list. "speaking" and the
    // empty skill are listed nowhere and fall to vocab, whose skills include "*".
    EXPECT_EQ(c.pipeline_for("writing")->id, "passage");
    EXPECT_EQ(c.pipeline_for("speaking")->id, "vocab");
    EXPECT_EQ(c.pipeline_for("")->id, "vocab");
    EXPECT_EQ(c.hint_def(2)->nameVi, "Chữ đầu");
    // Unlike stages, hint levels are not clamped: an unknown level gives null, which callers have
    // to check.
    EXPECT_EQ(c.hint_def(4), nullptr);
    EXPECT_EQ(c.display_for(MasteryStage(0)), &c.displayByMastery.at("1"));
    EXPECT_EQ(c.hint_def(HintLevel(3))->nameVi, "Hiện chữ");

    StudyConfigV2 bare = c;
    // Stage 7 still clamps to 5, and with that entry gone the result is null; there is no second
    // fallback to stage 4.
    bare.displayByMastery.erase("5");
    bare.pipelines.erase(bare.pipelines.begin()); // drops the "*" pipeline
    EXPECT_EQ(bare.display_for(7), nullptr);
    EXPECT_EQ(bare.pipeline_for("speaking"), nullptr);
    EXPECT_EQ(bare.pipeline_for("grammar")->id, "grammar");
}

TEST(StudyConfigReading, DefaultsAndWrittenForm) {
    Json v = edited([](Json &v) {
        v.erase("masteryStages");
        v.erase("conflictRules");
        v.erase("defaultPrefs");
        v["pipelines"][4].erase("bilingualOrder");
        v["typingPolicies"]["en_default"].erase("recordMastery");
        // The reader accepts this camel case spelling as well, but the writer gives
        // "without_tones", as the last fragment below shows.
        v["typingPolicies"]["vi_default"]["viMethod"] = "withoutTones";
        // The indices are pipeline, row and step, as in the error paths further down. A step with
        // nothing but its kind takes one round, no reading aloud and onWrong "none".
        step(v, 2, 0, 0) = {{"kind", "listen"}};
        step(v, 0, 0, 1)["policy"] = nullptr; // an optional key given null is absent
    });
    const StudyConfigV2 c = read_study_config(v);
    EXPECT_TRUE(c.masteryStages.empty());
    EXPECT_TRUE(c.conflictRules.empty());
    EXPECT_TRUE(c.defaultPrefs.empty());
    EXPECT_EQ(c.pipelines[4].bilingualOrder, BilingualOrder::ViFirst);
    // A policy that leaves the key out does record mastery, so one that must not, such as
    // vi_default, has to say false itself.
    EXPECT_TRUE(c.typingPolicies.at("en_default").recordMastery);
    EXPECT_EQ(c.typingPolicies.at("vi_default").viMethod, ViMethod::WithoutTones);
    EXPECT_EQ(c.pipelines[0].rows[0].steps[1].policy, std::nullopt);

    const std::string text = write_study_config(c);
    // Defaults are spelled out on writing: absent lists and maps come back as [] and {}, and the
    // bare listen step gains its default values. Its missing policy stays missing, since that key
    // is optional and has no default.
    for (
        const char *fragment : {
            R"("masteryStages":[],)",
            R"("conflictRules":[],"defaultPrefs":{}})",
            R"({"id":"bilingual","skills":["bilingual"],"bilingualOrder":"vi_first",)",
            R"("rows":[{"mastery":[1,3],"steps":[{"kind":"listen","rounds":1,"readsOnShow":false,"readsOnDone":false,"onWrong":"none"},)",
            R"("viMethod":"without_tones")",
        })
        EXPECT_NE(text.find(fragment), std::string::npos) << fragment;
}

TEST(StudyConfigReading, UnknownKeysAreIgnoredAtEveryLevel) {
    const StudyConfigV2 plain = read_study_config(builtin_value());
    // The extra keys sit at the root, in a nested record, in a step and in a map entry, so each of
    // these readers has to skip what it does not know.
    const StudyConfigV2 extra = read_study_config(edited([](Json &v) {
        v["future"] = {1, 2};
        v["evaluation"]["weights"]["extra"] = "x";
        step(v, 0, 0, 0)["note"] = nullptr;
        v["displayByMastery"]["1"]["colour"] = "red";
    }));
    EXPECT_EQ(extra, plain);
}

TEST(StudyConfigReading, NumbersFollowTheFieldTypes) {
    const StudyConfigV2 c = read_study_config(edited([](Json &v) {
        v["evaluation"]["defaultBaselineCpm"] = 180; // an integer into a decimal field
        // This is 2^64 - 1, the largest unsigned 64-bit value. A path through a signed integer or
        // a double would change it; a double would round it up to 2^64.
        v["evaluation"]["memKeep"] = 18446744073709551615ull;
    }));
    EXPECT_EQ(c.evaluation.defaultBaselineCpm, 180.0);
    EXPECT_EQ(c.evaluation.memKeep, 18446744073709551615ull);
    // The field's type decides the written form, not the input: 180 was read and 180.0 is written.
    EXPECT_NE(write_study_config(c).find(R"("defaultBaselineCpm":180.0,)"), std::string::npos);
}

// One way to break the builtin document and the message it must give. The table below fills the
// fields by position, so their order matters.
struct BadRead {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    test::Edit edit;
    const char *detail; // exact reader text
};

class StudyConfigBadRead : public testing::TestWithParam<BadRead> {};

TEST_P(StudyConfigBadRead, FailsWithTheReadersText) {
    try {
        read_study_config(edited(GetParam().edit));
        // FAIL records the failure and returns from the test. It does not throw, so the handler
        // below cannot hide it.
        FAIL() << "read";
    } catch (const CoreError &e) {
        EXPECT_EQ(e.kind(), CoreError::Kind::Json);
        // This is the text without the "json: " prefix that text() puts in front.
        EXPECT_EQ(e.detail(), GetParam().detail);
    }
}

// Paths start at $ for the root, with .key for members and [i] for elements. A missing key is
// reported at the object that should hold it, a bad value at the value itself. Integer fields
// refuse 4.0 as well as 4.5, though decimal fields accept integers. Null counts as absent for an
// optional key, but is a type error for a key with a default, such as rounds or masteryStages.
INSTANTIATE_TEST_SUITE_P(
    Cases, StudyConfigBadRead,
    testing::Values(
        BadRead{"missing_required", [](Json &v) { v.erase("hintLevels"); },
                R"(missing field "hintLevels" at $)"},
        BadRead{"fraction_in_u8", [](Json &v) { v["evaluation"]["quizOptionCount"] = 4.5; },
                "expected an integer, found float at $.evaluation.quizOptionCount"},
        BadRead{"whole_float_in_u8", [](Json &v) { v["evaluation"]["quizOptionCount"] = 4.0; },
                "expected an integer, found float at $.evaluation.quizOptionCount"},
        BadRead{"u8_out_of_range", [](Json &v) { v["evaluation"]["quizOptionCount"] = 300; },
                "integer out of range at $.evaluation.quizOptionCount"},
        BadRead{"negative_u32", [](Json &v) { v["schemaVersion"] = -2; },
                "integer out of range at $.schemaVersion"},
        BadRead{"three_stage_range",
                [](Json &v) {
                    v["pipelines"][0]["rows"][0]["mastery"] = {1, 2, 3};
                },
                "expected 2 stages, found 3 at $.pipelines[0].rows[0].mastery"},
        BadRead{
            "unknown_step_kind", [](Json &v) { step(v, 1, 0, 0)["kind"] = "dictation"; },
            R"(unknown case "dictation", expected one of listen type_en type_vi type_bilingual quiz self_rate at $.pipelines[1].rows[0].steps[0].kind)"},
        BadRead{"unknown_lang", [](Json &v) { v["typingPolicies"]["en_default"]["lang"] = "fr"; },
                R"(unknown case "fr", expected one of en vi at $.typingPolicies.en_default.lang)"},
        BadRead{
            "unknown_rule", [](Json &v) { v["conflictRules"][0]["rule"] = "never"; },
            R"(unknown case "never", expected one of quiz_off_from_stage min_hint_for_stage bilingual_off_from_stage quiz_only_cap at $.conflictRules[0].rule)"},
        BadRead{"min_hint_without_hint", [](Json &v) { v["conflictRules"][1].erase("hint"); },
                R"(missing field "hint" at $.conflictRules[1])"},
        BadRead{"null_for_defaulted_key", [](Json &v) { step(v, 0, 0, 0)["rounds"] = nullptr; },
                "expected an integer, found null at $.pipelines[0].rows[0].steps[0].rounds"},
        BadRead{"null_for_defaulted_list", [](Json &v) { v["masteryStages"] = nullptr; },
                "expected an array, found null at $.masteryStages"},
        BadRead{"null_required_record", [](Json &v) { v["evaluation"] = nullptr; },
                "expected an object, found null at $.evaluation"},
        BadRead{"wrong_pref_value", [](Json &v) { v["defaultPrefs"]["quiz"] = "yes"; },
                "expected a boolean, found string at $.defaultPrefs.quiz"},
        BadRead{
            "unknown_pref_in_step", [](Json &v) { step(v, 0, 0, 1)["optionalByPref"] = "sound"; },
            R"(unknown case "sound", expected one of type_meaning quiz self_rate read_word auto_play bilingual at $.pipelines[0].rows[0].steps[1].optionalByPref)"},
        BadRead{"not_an_object", [](Json &v) { v = Json::array(); },
                "expected an object, found array at $"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StudyConfigReading, RepeatedKeyKeepsTheLaterValue) {
    // The text is patched by hand because a Json object holds a key once. Position 1 is just after
    // the opening brace and size() - 1 just before the closing one, so the builtin version stands
    // between "first" and "second", and the last of the three wins.
    std::string text = ConfigResolver::bundled().value().dump();
    text.insert(1, R"("configVersion":"first",)");
    text.insert(text.size() - 1, R"(,"configVersion":"second")");
    const StudyConfigV2 c = read_json<StudyConfigV2>(text);
    EXPECT_EQ(c.configVersion, "second");
}

TEST(StudyConfigWriting, EscapesOnlyQuotesBackslashesAndControls) {
    StudyConfigV2 c = read_study_config(builtin_value());
    c.configVersion = "a\"b\\c\n\t\x01/é";
    const std::string text = write_study_config(c);
    EXPECT_NE(text.find(R"("configVersion":"a\"b\\c\n\t\u0001/é")"), std::string::npos);
}

TEST(StudyConfigWriting, NonFiniteNumberIsAnErrorNotNull) {
    StudyConfigV2 c = read_study_config(builtin_value());
    // JSON has no spelling for infinity. Throwing stops the write, so a lost number cannot pass
    // for a null; the error is caught as std::domain_error, not as the CoreError of a failed read.
    c.evaluation.idleMs = std::numeric_limits<double>::infinity();
    EXPECT_THROW(write_study_config(c), std::domain_error);
}

} // namespace
} // namespace qw
