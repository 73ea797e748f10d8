/*
 * Compares the Vietnamese prompt built from a graded reading with its exact text, and covers the
 * answer where no on-device model is present. Hand-made results fix the wording, while one reading
 * goes through the real grader so that its marks and that wording stay in step.
 */
#include "KQSpeaking/Coach.h"

#include <gtest/gtest.h>

namespace kqspeaking::Coach {
namespace {

using SpeechGrader::Mark;
using SpeechGrader::Result;

TEST(Coach, PromptNamesMisreadWordsSpeedAndPauses) {
    struct Case {
        const char *name;
        Result result;
        std::string expected;
    };
    // The misread list comes from the marks, not from comparing the two sentences: the first case
    // hears "i won go" yet lists nothing, since its marks are ok. The speed 1234 must print
    // without a thousands separator.
    const std::vector<Case> cases = {
        {"every word right",
         {{{"I", Mark::ok, "i"}, {"want", Mark::ok, "want"}}, 100, 120, 0},
         "Câu mẫu: \"I want to go\". Máy nghe được: \"i won go\". Từ chưa đúng: không có. Tốc "
         "độ 120 từ/phút, 0 chỗ ngắt dài. Gợi ý cách đọc tốt hơn."},
        {"a wrong and a missing word",
         {{{"I", Mark::ok, "i"},
           {"want", Mark::wrong, "won"},
           {"to", Mark::missing, std::nullopt},
           {"go", Mark::ok, "go"}},
          50,
          1234,
          2},
         "Câu mẫu: \"I want to go\". Máy nghe được: \"i won go\". Từ chưa đúng: want (nghe thành "
         "won), to (thiếu). Tốc độ 1234 từ/phút, 2 chỗ ngắt dài. Gợi ý cách đọc tốt hơn."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prompt("I want to go", "i won go", c.result), c.expected);
    }
}

TEST(Coach, PromptFromAGradedReading) {
    const Result graded =
        SpeechGrader::grade("I want to go", {{"i", 0, 0.2}, {"won", 0.3, 0.2}, {"go", 0.6, 0.2}});
    EXPECT_EQ(misread(graded), "want (nghe thành won), to (thiếu)");
}

TEST(Coach, NoOnDeviceModelHere) {
    EXPECT_FALSE(available());
    EXPECT_EQ(feedback("I want to go", "i won go", Result{}), std::nullopt);
}

} // namespace
} // namespace kqspeaking::Coach
