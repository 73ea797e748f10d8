/*
 * Pins the messages that validate returns, word for word and in order. Each table row changes the
 * built-in document as JSON, read_study_config turns the result into a StudyConfigV2, and validate
 * lists the problems it finds instead of stopping at the first. The later tests cover numbers that
 * JSON cannot hold, parse_and_validate, which reads and validates in one call, and the text forms
 * of ConfigError. Row indices and mastery ranges follow the layout of the built-in document.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "config_fixture.h"
#include "qw/config_validation.h"

namespace qw {
namespace {

using test::edited;
using test::step;
using Messages = std::vector<std::string>;

struct Check {
    const char *name;
    // Has to leave a document that read_study_config can still read, since a wrong shape throws
    // before validate runs.
    test::Edit edit;
    Messages messages;
};

class ConfigValidation : public testing::TestWithParam<Check> {};

TEST_P(ConfigValidation, GivesTheMessagesInCheckOrder) {
    EXPECT_EQ(validate(read_study_config(edited(GetParam().edit))), GetParam().messages);
}

// Builds a complete level around the three flags under test. highlightNextKey stays true
// throughout; it does not count as showing something at level 0.
Json hint_level(int level, bool text, bool first, bool length) {
    return {{"level", level},           {"nameVi", "x"},
            {"showText", text},         {"showFirstLetter", first},
            {"showWordLength", length}, {"highlightNextKey", true}};
}

// An empty pipelines list has no default either, so this text follows "pipelines rỗng" instead of
// replacing it.
const std::string kNoDefault = "cần 1 pipeline mặc định (skills có \"*\")";

// Messages about steps name the row by its mastery range and the step by its index from 0: "vocab
// mức [1, 1] bước 2" is the third step of the vocab row for stage 1. They come in document order,
// whatever the order of the edits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigValidation,
    testing::Values(
        Check{"builtin", [](Json &) {}, {}},
        Check{
            "schema_version", [](Json &v) { v["schemaVersion"] = 3; }, {"schemaVersion phải là 2"}},
        Check{"blank_config_version",
              [](Json &v) { v["configVersion"] = " \t\u00a0\u3000"; },
              {"configVersion rỗng"}},
        Check{"control_characters_in_config_version",
              [](Json &v) { v["configVersion"] = std::string("2026\0\t\x7f", 7); },
              {"configVersion chứa ký tự điều khiển"}},
        Check{"letters_beyond_ascii_in_config_version",
              [](Json &v) { v["configVersion"] = "bản-2026.11 ¡é"; },
              {}},
        Check{"hint_levels_reversed",
              [](Json &v) {
                  Json &h = v["hintLevels"];
                  // The list on the right copies the entries into a new array before h is
                  // overwritten. No message follows, as the levels may stand in any order.
                  h = Json::array({h[3], h[2], h[1], h[0]});
              },
              {}},
        Check{"hint_levels_missing_one",
              [](Json &v) { v["hintLevels"].erase(3); },
              {"hintLevels phải đủ 0..3 mỗi mức 1 lần, có [0, 1, 2]"}},
        Check{"hint_levels_repeated_and_flags",
              [](Json &v) {
                  // Level 2 is missing and level 3 appears twice, the first time without text.
                  // That entry sits at index 2, so the 3 in "hintLevels[3]" is the level, not the
                  // position. Level 0 shows the first letter, which it may not.
                  v["hintLevels"] = Json::array(
                      {hint_level(0, false, true, false), hint_level(1, false, false, true),
                       hint_level(3, false, false, false), hint_level(3, true, false, false)});
              },
              {"hintLevels phải đủ 0..3 mỗi mức 1 lần, có [0, 1, 3, 3]",
               "hintLevels[3] phải showText", "hintLevels[0] không được hiện gì"}},
        Check{"level_zero_highlight_is_allowed",
              [](Json &v) { v["hintLevels"][0]["highlightNextKey"] = true; },
              {}},
        Check{"mastery_stages_reversed",
              [](Json &v) {
                  // Order counts here, unlike for hintLevels: the same six values reversed are
                  // refused.
                  Json reversed = Json::array();
                  for (auto it = v["masteryStages"].rbegin(); it != v["masteryStages"].rend(); ++it)
                      reversed.push_back(*it);
                  v["masteryStages"] = reversed;
              },
              {"masteryStages phải là 0..5, có [5, 4, 3, 2, 1, 0]"}},
        Check{"mastery_stages_empty", [](Json &v) { v["masteryStages"] = Json::array(); }, {}},
        Check{"policies",
              [](Json &v) {
                  // Removing en_r1_correction costs one message because no built-in step uses it;
                  // removing en_default also faults the steps that name it. vi_default with lang
                  // en breaks two rules of its own, besides giving its steps the wrong language.
                  // The copy zz shows that policies with other names are checked as well.
                  Json &p = v["typingPolicies"];
                  p.erase("en_r1_correction");
                  p.erase("en_default");
                  p["vi_default"]["lang"] = "en";
                  p["zz"] = p["passage_default"];
                  p["zz"]["viMethod"] = "vni";
              },
              {"thiếu typingPolicies.en_default", "thiếu typingPolicies.en_r1_correction",
               "typingPolicies.vi_default: viMethod chỉ dùng cho lang vi",
               "typingPolicies.zz: viMethod chỉ dùng cho lang vi",
               "typingPolicies.vi_default phải lang vi",
               // steps naming the removed policy
               "pipeline vocab mức [1, 1] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline vocab mức [1, 1] bước 1: policy Some(\"vi_default\") sai ngôn ngữ",
               "pipeline vocab mức [2, 2] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline vocab mức [2, 2] bước 1: policy Some(\"vi_default\") sai ngôn ngữ",
               "pipeline vocab mức [3, 3] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline vocab mức [3, 3] bước 1: policy Some(\"vi_default\") sai ngôn ngữ",
               "pipeline vocab mức [4, 4] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline vocab mức [5, 5] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline grammar mức [1, 1] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline grammar mức [2, 2] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline grammar mức [3, 3] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline grammar mức [4, 5] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline listening mức [1, 3] bước 2: policy Some(\"vi_default\") sai ngôn ngữ",
               "pipeline passage mức [1, 3] bước 1: policy Some(\"vi_default\") sai ngôn ngữ",
               "pipeline passage mức [4, 4] bước 1: policy Some(\"vi_default\") sai ngôn ngữ",
               "pipeline bilingual mức [1, 4] bước 0: thiếu/không rõ policy Some(\"en_default\")",
               "pipeline bilingual mức [5, 5] bước 0: thiếu/không rõ policy Some(\"en_default\")"}},
        Check{"display_keys_and_rules",
              [](Json &v) {
                  // "6" takes its copy before "5" is erased. The wrong key set does not end the
                  // check: the entries left are still examined, with 4 above the highest hint 3
                  // and partial as an unknown glossMode.
                  Json &d = v["displayByMastery"];
                  d["6"] = d["5"];
                  d.erase("3");
                  d.erase("4");
                  d.erase("5");
                  d["1"]["defaultHint"] = 4;
                  d["2"]["glossMode"] = "partial";
              },
              {"displayByMastery phải có khoá 1..5, có [\"1\", \"2\", \"6\"]",
               "displayByMastery.1.defaultHint > 3", "displayByMastery.2.glossMode lạ: partial"}},
        Check{"display_key_quoted_with_escapes",
              [](Json &v) { v["displayByMastery"]["a\"\\\t\n\x01"] = v["displayByMastery"]["1"]; },
              {"displayByMastery phải có khoá 1..5, có [\"1\", \"2\", \"3\", \"4\", \"5\", "
               "\"a\\\"\\\\\\t\\n\\u{1}\"]"}},
        Check{"no_pipelines",
              [](Json &v) { v["pipelines"] = Json::array(); },
              {"pipelines rỗng", kNoDefault}},
        Check{"row_out_of_range_is_not_counted",
              [](Json &v) {
                  // The edit precedes the erase, which moves the rows down by one. What remains is
                  // [0, 2], [3, 3] and [4, 5]; [0, 2] is out of range and covers nothing, so
                  // stages 1 and 2 are each counted 0 times.
                  v["pipelines"][1]["rows"][1]["mastery"] = {0, 2};
                  v["pipelines"][1]["rows"].erase(0);
              },
              {"pipeline grammar mastery [0, 2] ngoài 1..5",
               "pipeline grammar phủ mức 1 0 lần (phải đúng 1)",
               "pipeline grammar phủ mức 2 0 lần (phải đúng 1)"}},
        Check{"row_reversed_and_overlapping",
              [](Json &v) {
                  // The rows become [3, 2], [2, 2], [2, 5] and [3, 6]. The first and last are
                  // refused and not counted, which leaves stage 1 without a row, stage 2 with two,
                  // and stages 3 to 5 with exactly one, from [2, 5].
                  v["pipelines"][1]["rows"][0]["mastery"] = {3, 2};
                  v["pipelines"][1]["rows"][3]["mastery"] = {3, 6};
                  v["pipelines"][1]["rows"][2]["mastery"] = {2, 5};
              },
              {"pipeline grammar mastery [3, 2] ngoài 1..5",
               "pipeline grammar mastery [3, 6] ngoài 1..5",
               "pipeline grammar phủ mức 1 0 lần (phải đúng 1)",
               "pipeline grammar phủ mức 2 2 lần (phải đúng 1)"}},
        Check{"ids_and_skills",
              [](Json &v) {
                  // The grammar pipeline now has the id vocab, hence "vocab, vocab" for two
                  // different pipelines. For the skill grammar both names are the same pipeline,
                  // as a repeat within one list counts as a second owner.
                  v["pipelines"][1]["id"] = "vocab";
                  v["pipelines"][1]["skills"] = {"vocab", "grammar", "grammar"};
                  v["pipelines"][2]["skills"] = Json::array();
              },
              {"pipeline id trùng: vocab", "skill vocab thuộc 2 pipeline: vocab, vocab",
               "skill grammar thuộc 2 pipeline: vocab, vocab",
               "pipeline listening không có skills"}},
        Check{"skill_in_two_pipelines",
              [](Json &v) {
                  v["pipelines"].push_back(v["pipelines"][1]);
                  // The built-in list has five pipelines, so index 5 is the copy. Without a new id
                  // it would also bring the message for a repeated id.
                  v["pipelines"][5]["id"] = "other";
                  v["pipelines"][5]["skills"] = {"vocab"};
              },
              {"skill vocab thuộc 2 pipeline: vocab, other"}},
        Check{"steps",
              [](Json &v) {
                  v["pipelines"][3]["rows"][2]["steps"] = Json::array();
                  step(v, 1, 2, 0) = {{"kind", "type_vi"}, {"policy", "en_default"}};
                  // One step, three messages: no policy, shown as None, rounds below 1 and a hint
                  // above 3.
                  step(v, 1, 3, 0) = {{"kind", "type_en"}, {"rounds", 0}, {"hint", 4}};
                  step(v, 0, 2, 2) = {{"kind", "self_rate"}, {"onWrong", "insert_retype_en"}};
                  // The ratio limits are inclusive: 1.01 and -0.1 fail, while the 1.0 set just
                  // after passes, and that step is faulted only for its 4 rounds.
                  step(v, 0, 0, 2)["ratio"] = 1.01;
                  step(v, 0, 1, 2)["ratio"] = -0.1;
                  step(v, 0, 3, 1) = {{"kind", "quiz"}, {"ratio", 1.0}, {"rounds", 4}};
                  step(v, 2, 0, 0) = {{"kind", "listen"}, {"hint", 3}};
              },
              {"pipeline vocab mức [1, 1] bước 2: ratio ngoài 0..1",
               "pipeline vocab mức [2, 2] bước 2: ratio ngoài 0..1",
               "pipeline vocab mức [3, 3] bước 2: onWrong chỉ dùng cho quiz",
               "pipeline vocab mức [4, 4] bước 1: rounds phải 1..3",
               "pipeline grammar mức [3, 3] bước 0: policy Some(\"en_default\") sai ngôn ngữ",
               "pipeline grammar mức [4, 5] bước 0: thiếu/không rõ policy None",
               "pipeline grammar mức [4, 5] bước 0: rounds phải 1..3",
               "pipeline grammar mức [4, 5] bước 0: hint > 3",
               "pipeline passage mức [5, 5] không có bước"}},
        Check{"evaluation_numbers",
              [](Json &v) {
                  Json &e = v["evaluation"];
                  e["defaultBaselineCpm"] = 0;
                  e["idleMs"] = -1.0;
                  e["weights"]["speedCapRatio"] = 0.0;
                  e["weights"]["errPenalty"] = -3.0; // not checked
                  e["memAlpha"] = 1.5;
                  e["memKeep"] = 0;
                  e["quizMasteryCap"] = 6;
                  e["requeueOnGrades"] = {"struggle", "bad", "fluent", ""};
                  // A stageFloor of 4 lies above a later member of the chain. The whole chain
                  // shares one message, so the text does not tell which link broke.
                  e["masteryTransitions"]["stageFloor"] = 4;
                  e["masteryTransitions"]["intervalDefaultDays"] = -1.0; // not checked
              },
              {"evaluation.defaultBaselineCpm phải > 0", "evaluation.idleMs phải > 0",
               "evaluation.weights.speedCapRatio phải > 0", "evaluation.memAlpha phải trong (0,1]",
               "evaluation.memKeep phải > 0", "evaluation.quizMasteryCap phải 1..5",
               "evaluation.requeueOnGrades có hạng lạ: bad",
               "evaluation.requeueOnGrades có hạng lạ: ",
               "masteryTransitions: cần 1 <= stageFloor <= stageLowHint <= stageNoHint <= "
               "stageMastered <= 5"}},
        Check{"mem_alpha_one_passes", [](Json &v) { v["evaluation"]["memAlpha"] = 1; }, {}},
        Check{"mem_alpha_zero",
              [](Json &v) { v["evaluation"]["memAlpha"] = 0.0; },
              {"evaluation.memAlpha phải trong (0,1]"}},
        Check{"quiz_two_of_two_passes",
              [](Json &v) {
                  v["evaluation"]["quizOptionCount"] = 2;
                  v["evaluation"]["quizMinPool"] = 2;
              },
              {}},
        Check{"quiz_pool_above_count",
              [](Json &v) {
                  // 6 is still a valid count, but the pool of 7 exceeds it. Count and pool share
                  // one message.
                  v["evaluation"]["quizOptionCount"] = 6;
                  v["evaluation"]["quizMinPool"] = 7;
              },
              {"evaluation.quizOptionCount 2..6 và 2 <= quizMinPool <= quizOptionCount"}},
        Check{"quiz_count_seven",
              [](Json &v) { v["evaluation"]["quizOptionCount"] = 7; },
              {"evaluation.quizOptionCount 2..6 và 2 <= quizMinPool <= quizOptionCount"}},
        Check{"transitions_above_five",
              [](Json &v) { v["evaluation"]["masteryTransitions"]["stageMastered"] = 6; },
              {"masteryTransitions: cần 1 <= stageFloor <= stageLowHint <= stageNoHint <= "
               "stageMastered <= 5"}},
        Check{"conflict_rules_and_prefs",
              [](Json &v) {
                  // The third rule sits on both upper limits, stage 5 and hint 3, and passes. The
                  // others fail with stage 9, hint 7, stage 0 and stage 6.
                  v["conflictRules"] = {{{"rule", "quiz_off_from_stage"}, {"stage", 9}},
                                        {{"rule", "min_hint_for_stage"}, {"stage", 1}, {"hint", 7}},
                                        {{"rule", "min_hint_for_stage"}, {"stage", 5}, {"hint", 3}},
                                        {{"rule", "bilingual_off_from_stage"}, {"stage", 0}},
                                        {{"rule", "quiz_only_cap"}, {"stage", 6}}};
                  v["defaultPrefs"]["sound"] = true;
                  // Keys are case-sensitive, so Quiz is not the known quiz. Unknown keys are
                  // reported in sorted order, with the capital letter before sound.
                  v["defaultPrefs"]["Quiz"] = false;
              },
              {"conflictRules QuizOffFromStage { stage: 9 } ngoài phạm vi",
               "conflictRules MinHintForStage { stage: 1, hint: 7 } ngoài phạm vi",
               "conflictRules BilingualOffFromStage { stage: 0 } ngoài phạm vi",
               "conflictRules QuizOnlyCap { stage: 6 } ngoài phạm vi",
               "defaultPrefs có khoá lạ: Quiz", "defaultPrefs có khoá lạ: sound"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigValidation, NonFiniteDecimalsFail) {
    StudyConfigV2 c = read_study_config(test::builtin_value());
    // Set on the struct because JSON has no form for infinity or NaN. Infinity is greater than 0
    // and NaN makes each ordered comparison false, so neither requiring `x > 0` nor refusing `x <=
    // 0` would by itself catch both.
    c.evaluation.memGapDays = std::numeric_limits<double>::infinity();
    c.evaluation.fluentRatioFloor = std::nan("");
    c.evaluation.memAlpha = std::nan("");
    // Set last but reported first: pipelines are checked before the evaluation numbers.
    c.pipelines[0].rows[0].steps[2].ratio = std::nan("");
    EXPECT_EQ(validate(c),
              (Messages{"pipeline vocab mức [1, 1] bước 2: ratio ngoài 0..1",
                        "evaluation.fluentRatioFloor phải > 0", "evaluation.memGapDays phải > 0",
                        "evaluation.memAlpha phải trong (0,1]"}));
}

TEST(ParseAndValidate, ErrorKindsAndTextForm) {
    EXPECT_EQ(parse_and_validate(test::builtin_value()).configVersion, "2026.11.27-1");

    try {
        // Reading stops at the missing field, so the error has the kind Schema and validate does
        // not get to see the document.
        parse_and_validate(edited([](Json &v) { v.erase("pipelines"); }));
        FAIL();
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.kind(), ConfigError::Kind::Schema);
        EXPECT_EQ(e.text(), "schema: missing field \"pipelines\" at $");
    }

    // Five problems: one error listing all of them, in check order.
    try {
        parse_and_validate(edited([](Json &v) {
            // No migration happens here: version 1 is simply an invalid value, whereas
            // accept_remote would migrate such a document.
            v["schemaVersion"] = 1;
            v["configVersion"] = "";
            v["evaluation"]["memKeep"] = 0;
            v["displayByMastery"]["5"]["glossMode"] = "none";
            v["defaultPrefs"]["x"] = true;
        }));
        FAIL();
    } catch (const ConfigError &e) {
        EXPECT_EQ(e.kind(), ConfigError::Kind::Invalid);
        EXPECT_EQ(e.messages().size(), 5u);
        EXPECT_EQ(e.text(), "invalid: schemaVersion phải là 2; configVersion rỗng; "
                            "displayByMastery.5.glossMode lạ: none; evaluation.memKeep phải > 0; "
                            "defaultPrefs có khoá lạ: x");
    }
}

// The prefix names the kind, and "; " stands only between messages, so a single one has no
// separator.
TEST(ConfigError, TextForms) {
    EXPECT_EQ(ConfigError::json("bad").text(), "json: bad");
    EXPECT_EQ(ConfigError::schema("config gốc phải là object").text(),
              "schema: config gốc phải là object");
    EXPECT_EQ(ConfigError::invalid({"a"}).text(), "invalid: a");
    EXPECT_EQ(ConfigError::invalid({"a", "b"}).text(), "invalid: a; b");
}

} // namespace
} // namespace qw
