// Reads hint levels and step rows through foundation::json from outside HintLevels.cpp.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Foundation/JsonRead.h"
#include "Learner/MasteryV2/HintLevels.h"

namespace {

using masteryv2::HintLevelConfig;
using masteryv2::LessonStepRow;

TEST(HintLevelsJson, RecordsDecodeThroughFoundationJson) {
    const auto level = foundation::json::decodeText<std::vector<HintLevelConfig>>(
        R"([{"level": 2, "name": "x", "showText": true, "showFirstLetter": false,
             "showWordLength": true, "highlightNextKey": false}])");
    // The assertions stop the test here on failure, because the lines below dereference the
    // optional and index into the vector.
    ASSERT_TRUE(level.has_value());
    ASSERT_EQ(level->size(), 1u);
    EXPECT_EQ((*level)[0].level, 2);
    EXPECT_TRUE((*level)[0].showWordLength);

    // The nested type shows that a row decodes at the bottom of a map of lists, not only on its
    // own.
    const auto rows =
        foundation::json::decodeText<std::map<std::string, std::vector<LessonStepRow>>>(
            R"({"en": [{"mastery": 3, "hintLevel": 1, "readWord": true, "typeMeaning": false,
                    "quiz": true, "reps": 2}]})");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->at("en").at(0).reps, 2);
    EXPECT_TRUE(rows->at("en").at(0).quiz);

    // One field is present and the others are missing: the answer is an empty optional, with no
    // defaults filled in and no exception for the caller to catch.
    EXPECT_FALSE(foundation::json::decodeText<LessonStepRow>(R"({"mastery": 3})").has_value());
}

} // namespace
