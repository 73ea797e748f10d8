/*
 * Pins how a user's overrides text becomes a changed study config, a set of preference switches
 * and a list of warnings. The usual path is apply_text, which parses the text and applies the
 * result to the builtin config; some cases call apply_overrides directly, with a config they
 * altered first. Unknown stages and switches end in warnings, while values of the wrong type make
 * the reader throw before anything is applied. Many expectations compare rows with the untouched
 * builtin config, so they rely on its row layout.
 */
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "qw/core_error.h"

namespace qw {
namespace {

using Warnings = std::vector<std::string>;

using test::builtin;

// Starts from builtin() on each call, so overrides do not add up from one call to the next.
AppliedOverrides apply_text(std::string_view text) {
    return apply_overrides(builtin(), read_user_overrides_text(text));
}

// Lists the stage ranges in row order, which makes a split visible: {1, 3} turns into {1, 1}, {2,
// 2}, {3, 3}.
std::vector<std::array<std::uint8_t, 2>> ranges(const Pipeline &p) {
    std::vector<std::array<std::uint8_t, 2>> out;
    for (const auto &row : p.rows)
        out.push_back(row.mastery);
    return out;
}

// The result refers into c, so when c is a temporary it may be used only within the same
// expression. An unknown id throws, which fails the test with the id as its message.
const Pipeline &pipeline(const StudyConfigV2 &c, std::string_view id) {
    for (const auto &p : c.pipelines)
        if (p.id == id)
            return p;
    throw std::out_of_range(std::string(id));
}

const std::string kBuiltinPrefs = R"({"auto_play":true,"bilingual":true,"quiz":true,)"
                                  R"("read_word":true,"self_rate":false,"type_meaning":true})";

TEST(UserOverrides, BlankDocumentsChangeNothing) {
    // Blank covers ASCII white space and also the no-break space, the ideographic space and the
    // line separator. An unknown key at the top level passes without a warning, unlike an unknown
    // name inside prefs.
    for (const char *text : {"", "{}", "  \n\t ", "\u00a0\u3000\u2028", "{\"unknown\":[1]}"}) {
        AppliedOverrides a = apply_text(text);
        EXPECT_EQ(a.config, builtin()) << text;
        EXPECT_EQ(a.warnings, Warnings{}) << text;
        EXPECT_EQ(write_prefs(a.prefs), kBuiltinPrefs) << text;
    }
}

// All five hints are given in every case, so a case also shows that stages it does not name keep
// their builtin hints 3, 2, 1, 0, 0.
struct WarningCase {
    const char *name;
    const char *overrides;
    Warnings warnings;
    std::array<int, 5> hints; // default hint of stages 1..5 afterwards
};

class OverrideWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(OverrideWarnings, ExactTextsInOrder) {
    AppliedOverrides a = apply_text(GetParam().overrides);
    EXPECT_EQ(a.warnings, GetParam().warnings);
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(a.config.displayByMastery.at(std::to_string(s)).defaultHint,
                  GetParam().hints[s - 1])
            << "stage " << s;
}

// A hint above 3 is lowered to 3 without a warning, while one below a stage's floor is raised with
// one. Stage keys are compared as text, so "01" is not stage 1. Warnings come for hints first,
// then rounds, then prefs, and within each group in string order of the keys: "256" before "9",
// and "Sound" before "zz" because capitals sort first.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverrideWarnings,
    testing::Values(
        WarningCase{"hint_below_floor",
                    R"({"hintByStage":{"1":0}})",
                    {"xung đột: gợi ý 0 ở mức 1 thấp hơn sàn 1, dùng 1"},
                    {1, 2, 1, 0, 0}},
        WarningCase{"hint_clamped", R"({"hintByStage":{"2":9,"4":2}})", {}, {3, 3, 1, 2, 0}},
        WarningCase{"unknown_stages",
                    R"({"hintByStage":{"0":1,"6":1,"01":2}})",
                    {"override hint_by_stage.0: mức lạ, bỏ qua",
                     "override hint_by_stage.01: mức lạ, bỏ qua",
                     "override hint_by_stage.6: mức lạ, bỏ qua"},
                    {3, 2, 1, 0, 0}},
        WarningCase{"steps_in_order",
                    R"({"prefs":{"zz":true,"quiz":false,"Sound":true},
                        "roundsByStage":{"x":2,"9":1,"256":2,"3":2},
                        "hintByStage":{"5":3,"1":0,"a":1}})",
                    {"xung đột: gợi ý 0 ở mức 1 thấp hơn sàn 1, dùng 1",
                     "override hint_by_stage.a: mức lạ, bỏ qua",
                     "override rounds_by_stage.256: mức lạ, bỏ qua",
                     "override rounds_by_stage.9: mức lạ, bỏ qua",
                     "override rounds_by_stage.x: mức lạ, bỏ qua",
                     "override prefs.Sound: khoá lạ, bỏ qua", "override prefs.zz: khoá lạ, bỏ qua"},
                    {1, 2, 1, 0, 3}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UserOverrides, HighestFloorWinsWithOneWarningPerRaise) {
    StudyConfigV2 c = builtin();
    // The floors 1, 3 and 2 are tried in list order on hint 0. The first raises it to 1, the
    // second to 3, and the third is already met, which makes two warnings. Another order could
    // change the warnings but not the final hint.
    c.conflictRules.push_back({ConflictRuleKind::MinHintForStage, 2, 1});
    c.conflictRules.push_back({ConflictRuleKind::MinHintForStage, 2, 3});
    c.conflictRules.push_back({ConflictRuleKind::MinHintForStage, 2, 2});
    UserOverrides o;
    o.hintByStage["2"] = 0;
    AppliedOverrides a = apply_overrides(c, o);
    EXPECT_EQ(a.warnings, (Warnings{"xung đột: gợi ý 0 ở mức 2 thấp hơn sàn 1, dùng 1",
                                    "xung đột: gợi ý 1 ở mức 2 thấp hơn sàn 3, dùng 3"}));
    EXPECT_EQ(a.config.displayByMastery.at("2").defaultHint, 3);
}

TEST(UserOverrides, RoundsOfStageTwoSplitRangesAndClampToOne) {
    AppliedOverrides a = apply_text(R"({"roundsByStage":{"2":0}})");
    EXPECT_EQ(a.warnings, Warnings{});
    using R = std::vector<std::array<std::uint8_t, 2>>;
    EXPECT_EQ(ranges(pipeline(a.config, "vocab")), ranges(pipeline(builtin(), "vocab")));
    EXPECT_EQ(ranges(pipeline(a.config, "grammar")), ranges(pipeline(builtin(), "grammar")));
    // A row that holds the chosen stage is cut into single stages, not just around that stage, so
    // [1, 3] gives three rows. The row [4, 5] does not hold stage 2 and stays whole.
    EXPECT_EQ(ranges(pipeline(a.config, "listening")), (R{{1, 1}, {2, 2}, {3, 3}, {4, 5}}));
    EXPECT_EQ(ranges(pipeline(a.config, "passage")), (R{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(ranges(pipeline(a.config, "bilingual")), (R{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    // Index 1 is the row for stage 2. The requested 0 becomes 1, since a typing step needs at
    // least one round, and no warning is given.
    EXPECT_EQ(pipeline(a.config, "vocab").rows[1].steps[0].rounds, 1);
    EXPECT_EQ(pipeline(a.config, "grammar").rows[1].steps[0].rounds, 1);
    // Split copies keep the row's steps.
    EXPECT_EQ(pipeline(a.config, "listening").rows[0].steps,
              pipeline(builtin(), "listening").rows[0].steps);
    // Row 2 is now stage 3, cut from builtin row 0, which covered stages 1 to 3.
    EXPECT_EQ(pipeline(a.config, "listening").rows[2].steps,
              pipeline(builtin(), "listening").rows[0].steps);
}

TEST(UserOverrides, RoundsOfStageFourTouchOnlyEnglishAndBilingualTyping) {
    AppliedOverrides a = apply_text(R"({"roundsByStage":{"4":3}})");
    using R = std::vector<std::array<std::uint8_t, 2>>;
    const Pipeline &grammar = pipeline(a.config, "grammar");
    EXPECT_EQ(ranges(grammar), (R{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(grammar.rows[3].steps[0].rounds, 3);
    // Stage 5 was cut from the builtin row for stages 4 and 5. Only the stage 4 copy gets the new
    // count, so the copies must not share their steps.
    EXPECT_EQ(grammar.rows[4].steps, pipeline(builtin(), "grammar").rows[3].steps);

    const Pipeline &listening = pipeline(a.config, "listening");
    // The first row is not split here, so stage 4 sits at index 1 and not at index 3.
    EXPECT_EQ(ranges(listening), (R{{1, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(listening.rows[1].steps[0].kind, StepKind::Listen);
    EXPECT_EQ(listening.rows[1].steps[0].rounds, 1);
    EXPECT_EQ(listening.rows[1].steps[1].rounds, 3);

    const Pipeline &bilingual = pipeline(a.config, "bilingual");
    EXPECT_EQ(ranges(bilingual), (R{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bilingual.rows[i].steps[0].rounds, 1);
    EXPECT_EQ(bilingual.rows[3].steps[0].rounds, 3);

    const Pipeline &vocab = pipeline(a.config, "vocab");
    EXPECT_EQ(vocab.rows[3].steps[0].rounds, 3);
    EXPECT_EQ(vocab.rows[3].steps[1].kind, StepKind::SelfRate);
    EXPECT_EQ(vocab.rows[3].steps[1].rounds, 1);
    // Passage [4, 4] already a single row: its Vietnamese step keeps one round.
    const Pipeline &passage = pipeline(a.config, "passage");
    EXPECT_EQ(passage.rows[1].steps[0].rounds, 3);
    EXPECT_EQ(passage.rows[1].steps[1].rounds, 1);
}

TEST(UserOverrides, RoundsNeverTouchOtherStepKinds) {
    AppliedOverrides a = apply_text(R"({"roundsByStage":{"1":3,"2":3,"3":3,"4":3,"5":3}})");
    for (const auto &p : a.config.pipelines)
        for (const auto &row : p.rows) {
            // With all five stages overridden, no row may span more than one stage.
            EXPECT_EQ(row.mastery[0], row.mastery[1]) << p.id;
            for (const auto &s : row.steps) {
                // Vietnamese typing is left out on purpose of this check: type_vi keeps its single
                // round. The expected 1 holds because the builtin steps of the other kinds have
                // one round, so a builtin change there would fail this test.
                bool typed = s.kind == StepKind::TypeEn || s.kind == StepKind::TypeBilingual;
                EXPECT_EQ(s.rounds, typed ? 3 : 1) << p.id << " " << step_kind_text(s.kind);
            }
        }
}

TEST(UserOverrides, MethodOrderAndSwitches) {
    AppliedOverrides a = apply_text(
        R"({"viMethod":"vni","bilingualOrder":"en_first","prefs":{"quiz":false,"self_rate":true}})");
    // The method goes to vi_default alone; the other policies must stay without one.
    for (const auto &[name, policy] : a.config.typingPolicies)
        EXPECT_EQ(policy.viMethod,
                  name == "vi_default" ? std::optional(ViMethod::Vni) : std::nullopt)
            << name;
    // Without the count, an empty list would let the loop below pass unchecked. The order is set
    // on all five pipelines, not just on the bilingual one.
    ASSERT_EQ(a.config.pipelines.size(), 5u);
    for (const auto &p : a.config.pipelines)
        EXPECT_EQ(p.bilingualOrder, BilingualOrder::EnFirst) << p.id;
    EXPECT_EQ(write_prefs(a.prefs), R"({"auto_play":true,"bilingual":true,"quiz":false,)"
                                    R"("read_word":true,"self_rate":true,"type_meaning":true})");

    EXPECT_EQ(apply_text(R"({"viMethod":"withoutTones"})")
                  .config.typingPolicies.at("vi_default")
                  .viMethod,
              ViMethod::WithoutTones);
}

TEST(UserOverrides, SwitchesStartTrueThenConfigDefaults) {
    StudyConfigV2 c = builtin();
    // Switches the config does not name start as true, so self_rate is true here; its usual false
    // comes from the builtin defaults. A user's own switch is applied last.
    c.defaultPrefs = {{"read_word", false}};
    AppliedOverrides a = apply_overrides(c, {});
    EXPECT_EQ(write_prefs(a.prefs), R"({"auto_play":true,"bilingual":true,"quiz":true,)"
                                    R"("read_word":false,"self_rate":true,"type_meaning":true})");
}

TEST(UserOverrides, ReadingAndPrefLookup) {
    // Inside the maps a repeated key keeps the later value, so stage 1 gets 3. Null for viMethod
    // means not given, and the unknown switch "x" is read without complaint, as unknown names are
    // reported when overrides are applied.
    UserOverrides o = read_user_overrides_text(
        R"({"hintByStage":{"1":2,"1":3},"prefs":{"quiz":false,"quiz":true,"x":false},
            "viMethod":null,"bilingualOrder":"vi_first"})");
    EXPECT_EQ(o.hintByStage, (std::map<std::string, std::uint8_t>{{"1", 3}}));
    EXPECT_EQ(o.pref(Pref::Quiz), true);
    // An empty result means the user did not choose, which differs from choosing false.
    EXPECT_EQ(o.pref(Pref::SelfRate), std::nullopt);
    EXPECT_EQ(o.viMethod, std::nullopt);
    EXPECT_EQ(o.bilingualOrder, BilingualOrder::ViFirst);
}

class UnreadableOverrides : public testing::TestWithParam<const char *> {};

TEST_P(UnreadableOverrides, FailWithCoreErrorJson) {
    EXPECT_THROW(
        {
            try {
                read_user_overrides_text(GetParam());
            } catch (const CoreError &e) {
                EXPECT_EQ(e.kind(), CoreError::Kind::Json);
                EXPECT_EQ(e.text().rfind("json: ", 0), 0u);
                // Thrown again so that the surrounding EXPECT_THROW sees it; the handler is there
                // to check the kind and prefix first.
                throw;
            }
        },
        CoreError);
}

// Numbers must fit 8 bits and be written as integers, so 300, -1 and 1.0 fail here, whereas 9 is
// read and clamped later. Null is refused for the maps though it is accepted for viMethod. A known
// top-level key given twice is an error, unlike a repeated key inside a map.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadableOverrides,
                         testing::Values(R"({"hintByStage":{"1":300}})",
                                         R"({"hintByStage":{"1":-1}})",
                                         R"({"hintByStage":{"1":1.0}})", R"({"prefs":{"quiz":1}})",
                                         R"({"prefs":[]})", R"({"hintByStage":null})",
                                         R"({"viMethod":"dvorak"})", R"({"bilingualOrder":1})",
                                         R"({"viMethod":"vni","viMethod":"telex"})",
                                         R"({"prefs":{},"prefs":{}})", "[]", "{", "nul", "{} {}",
                                         // Overlong forms of a space are not white space.
                                         "\xC0\xA0", " \xE0\x80\xA0 ", "\xF0\x80\x80\xA0"));

} // namespace
} // namespace qw
