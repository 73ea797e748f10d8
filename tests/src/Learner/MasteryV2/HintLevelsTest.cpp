/*
 * Pins the hint level table, the previews drawn from its flags, the conversion to and from the
 * older session hints, and the lesson step tables chosen by skill. Most expected names are
 * Vietnamese, so these tests need "vi" as the interface language, and the one that switches to
 * English puts it back. JSON is written through ordered_json and read through plain json, with
 * strict reading checked by damaging a copy of a good object.
 */
#include "Learner/MasteryV2/HintLevels.h"
#include "Learner/MasteryV2/JsonRead.h"

#include "Localization/Localization.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace masteryv2;

// Returns a reference into the table that defaults() gives, so it relies on that table outliving
// the call. A level outside the table throws, which gtest reports as a failed test.
const HintLevelConfig &defaultLevel(int level) {
    for (const auto &c : HintLevelConfig::defaults())
        if (c.level == level)
            return c;
    throw std::logic_error("no such level");
}

TEST(HintLevels, DefaultsAreLevelsThreeToZero) {
    const auto &d = HintLevelConfig::defaults();
    // The order is part of the contract: level n sits at index 3 - n, and a later test reads index
    // 1 for level 2.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], (HintLevelConfig{3, "Hiện chữ", true, false, false, true}));
    EXPECT_EQ(d[1], (HintLevelConfig{2, "Chữ đầu", false, true, true, true}));
    EXPECT_EQ(d[2], (HintLevelConfig{1, "Số chữ", false, false, true, false}));
    EXPECT_EQ(d[3], (HintLevelConfig{0, "Không gợi ý", false, false, false, false}));
}

TEST(HintLevels, Preview) {
    // No default level shows the first letter without the word length, so this one is made by
    // hand. Level 9 is outside the table, which shows that the flags decide the preview and not
    // the number.
    HintLevelConfig firstOnly{9, "x", false, true, false, false};
    HintLevelConfig lengthOnly{9, "x", false, false, true, false};
    struct Case {
        HintLevelConfig level;
        std::string sample, expected;
    };
    // Runs of spaces collapse and outer ones vanish: "  a  bc " gives "_ __". The decomposed word
    // has eight code points but four characters, hence four marks. Its literal is split before "c"
    // because a hex escape would otherwise take that letter as another digit.
    const std::vector<Case> cases{
        {defaultLevel(3), "I am", "I am"},
        {defaultLevel(2), "I am", "I a_"},
        {defaultLevel(1), "I am", "_ __"},
        {defaultLevel(0), "I am", "…"},
        {firstOnly, "hello world", "h… w…"},
        {firstOnly, "   ", ""},
        {lengthOnly, "   ", ""},
        {lengthOnly, "  a  bc ", "_ __"},
        // Characters are grapheme clusters: "ườ" decomposed is one character each.
        {defaultLevel(2), "Đường phố", "Đ____ p__"},
        {defaultLevel(1),
         "nu\xCC\x9B\xCC\x80o\xCC\x9B\xCC\x81"
         "c",
         "____"},
        // Only the space separates words.
        {lengthOnly, "a\tb", "___"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.level.previewText(c.sample), c.expected) << c.sample;
}

TEST(HintLevels, NamesAndLegacyConversion) {
    // Levels outside 0 to 3 are held to the nearest end, so 7 is named as 3 and -1 as 0.
    EXPECT_EQ(HintLevelConfig::nameFor(7), "Hiện chữ");
    EXPECT_EQ(HintLevelConfig::nameFor(2), "Chữ đầu");
    EXPECT_EQ(HintLevelConfig::nameFor(1), "Số chữ");
    EXPECT_EQ(HintLevelConfig::nameFor(-1), "Không gợi ý");

    // This direction does not hold to the nearest end: session hint 5 gives level 3, but 6 falls
    // to 0.
    const std::vector<std::pair<int, int>> fromLegacy{{-1, 0}, {0, 0}, {1, 0}, {2, 1},
                                                      {3, 2},  {4, 3}, {5, 3}, {6, 0}};
    for (auto [session, level] : fromLegacy)
        EXPECT_EQ(HintLevelConfig::fromLegacySessionHint(session), level) << session;
    // Here levels are held to the range, so 9 converts as 3 does, to 5.
    const std::vector<std::pair<int, int>> toLegacy{{-2, 0}, {0, 0}, {1, 2},
                                                    {2, 3},  {3, 5}, {9, 5}};
    for (auto [level, session] : toLegacy)
        EXPECT_EQ(HintLevelConfig::toLegacySessionHint(level), session) << level;
    // The round trip loses detail: session hints 4 and 5 both become level 3, and level 3 goes
    // back as 5.
    EXPECT_EQ(HintLevelConfig::toLegacySessionHint(HintLevelConfig::fromLegacySessionHint(4)), 5);
}

TEST(HintLevels, NameFollowsTheInterfaceLanguage) {
    l10n::setLanguage("en");
    std::string english = HintLevelConfig::nameFor(2);
    // The language is shared by the whole process, so it is put back before the checks; other
    // tests here compare Vietnamese names.
    l10n::setLanguage("vi");
    EXPECT_NE(english, "Chữ đầu");
    EXPECT_FALSE(english.empty());
    // The stored default names are plain text.
    EXPECT_EQ(HintLevelConfig::defaults()[1].name, "Chữ đầu");
}

TEST(LessonSteps, DefaultTablesBySkill) {
    // The second column falls 3, 2, 1, 0, 0 as the first rises from 1 to 5, a pattern the three
    // tables share.
    const std::vector<LessonStepRow> d{{1, 3, true, true, true, 2},
                                       {2, 2, true, true, true, 1},
                                       {3, 1, true, true, false, 1},
                                       {4, 0, true, false, false, 1},
                                       {5, 0, false, false, false, 1}};
    const std::vector<LessonStepRow> g{{1, 3, true, false, true, 2},
                                       {2, 2, true, false, true, 1},
                                       {3, 1, true, false, false, 1},
                                       {4, 0, false, false, false, 1},
                                       {5, 0, false, false, false, 1}};
    const std::vector<LessonStepRow> w{{1, 3, true, true, false, 1},
                                       {2, 2, true, true, false, 1},
                                       {3, 1, true, true, false, 1},
                                       {4, 0, false, true, false, 1},
                                       {5, 0, false, false, false, 1}};
    // The match is exact and case counts: "grammar" has its own table, while "Grammar" and the
    // empty name get the same table as "vocab".
    const std::vector<std::pair<std::string, const std::vector<LessonStepRow> *>> cases{
        {"vocab", &d},   {"speaking", &d}, {"prompt", &d},  {"Grammar", &d},   {"", &d},
        {"grammar", &g}, {"writing", &w},  {"reading", &w}, {"listening", &w},
    };
    for (const auto &[skill, table] : cases)
        EXPECT_EQ(LessonStepRow::defaultTable(skill), *table) << skill;
}

TEST(HintLevels, JsonRoundTripAndStrictReading) {
    // ordered_json keeps the order in which keys were added, so the dumped text pins the key order
    // too.
    nlohmann::ordered_json level = defaultLevel(2);
    EXPECT_EQ(level.dump(),
              R"({"level":2,"name":"Chữ đầu","showText":false,)"
              R"("showFirstLetter":true,"showWordLength":true,"highlightNextKey":true})");
    // Plain json sorts its keys, so this also shows that reading goes by name and not by position.
    nlohmann::json read = nlohmann::json::parse(level.dump());
    EXPECT_EQ(read.get<HintLevelConfig>(), defaultLevel(2));

    nlohmann::json missing = read;
    missing.erase("highlightNextKey");
    EXPECT_THROW(missing.get<HintLevelConfig>(), JsonReadError);
    nlohmann::json wrongType = read;
    wrongType["level"] = "2";
    EXPECT_THROW(wrongType.get<HintLevelConfig>(), JsonReadError);
    nlohmann::json fraction = read;
    // A fraction is refused, not cut down to 2.
    fraction["level"] = 2.5;
    EXPECT_THROW(fraction.get<HintLevelConfig>(), JsonReadError);
    nlohmann::json extra = read;
    // An unknown key is ignored, so strictness covers only the fields that are read.
    extra["other"] = 1;
    EXPECT_EQ(extra.get<HintLevelConfig>(), defaultLevel(2));

    LessonStepRow row{4, 0, true, false, false, 1};
    nlohmann::json rowJson = nlohmann::json::parse(nlohmann::ordered_json(row).dump());
    EXPECT_EQ(rowJson.get<LessonStepRow>(), row);
    rowJson.erase("reps");
    EXPECT_THROW(rowJson.get<LessonStepRow>(), JsonReadError);
}

} // namespace
