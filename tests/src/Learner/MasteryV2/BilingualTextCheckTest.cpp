#include "Learner/MasteryV2/Bilingual.h"

#include <gtest/gtest.h>

namespace {

using namespace masteryv2;
using namespace masteryv2::BilingualTextCheck;

constexpr auto withTones = VietnameseToneMode::withTones;
constexpr auto withoutTones = VietnameseToneMode::withoutTones;

TEST(BilingualTextCheck, Check) {
    struct Case {
        std::string typed, target;
        VietnameseToneMode mode;
        Check expected;
    };
    const std::vector<Case> cases{
        {"con mèo", "Con mèo.", withTones, {true, true}},
        {"con mè", "con mèo", withTones, {false, true}},
        {"con mè ", "con mèo", withTones, {false, false}},
        {"con meo", "con mèo", withTones, {false, true}}, // last word may still get its mark
        {"con meo ", "con mèo", withTones, {false, false}},
        {"con meo", "con mèo", withoutTones, {true, true}},
        {"duong", "Đường", withoutTones, {true, true}},
        {"", "con mèo", withTones, {false, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkVietnamese(c.typed, c.target, c.mode), c.expected)
            << "'" << c.typed << "' vs '" << c.target << "'";
}

TEST(BilingualTextCheck, Progress) {
    struct Case {
        std::string typed, target;
        VietnameseToneMode mode;
        VietnameseProgress expected;
    };
    const std::vector<Case> cases{
        {"", "con mèo", withTones, {0, "", "", false}},
        {"con m", "con mèo", withTones, {5, "", "", false}},
        // Plain letters of a toned target are still being composed.
        {"con meo", "con mèo", withTones, {5, "eo", "", false}},
        {"con mx", "con mèo", withTones, {5, "", "x", false}},
        // A rest holding a space is always wrong.
        {"con me o", "con mèo", withTones, {5, "", "e o", false}},
        // Without tones a character differing only in marks is matched.
        {"con meo", "con mèo", withoutTones, {7, "", "", true}},
        {"con mex", "con mèo", withoutTones, {6, "", "x", false}},
        {"CON MÈO", "con mèo", withTones, {7, "", "", true}},
        // The target is trimmed, the typed text is not.
        {"con mèo", "  con mèo \n", withTones, {7, "", "", true}},
        {"con ", "  con mèo", withTones, {4, "", "", false}},
        // Typed past the end of the target.
        {"con mèoo", "con mèo", withTones, {7, "", "o", false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vietnameseProgress(c.typed, c.target, c.mode), c.expected)
            << "'" << c.typed << "' vs '" << c.target << "'";
}

TEST(BilingualTextCheck, MaskedEnglish) {
    struct Case {
        std::string text;
        int mastery, hint;
        long long typed;
        MaskedEnglish expected;
    };
    const std::vector<Case> cases{
        {"I am here", 2, 3, 2, {"I ", "am here"}},
        {"I am here", 5, 3, 2, {"I ", "__ ____"}},
        {"I am here", 2, 1, 0, {"", "_ __ ____"}},
        {"I am here", 2, 2, 0, {"", "I a_ h___"}},
        // The typed part ends inside a word: its next letter is masked.
        {"I am here", 2, 2, 3, {"I a", "_ h___"}},
        {"I am here", 2, 0, 0, {"", "…"}},
        {"I am here", 2, 0, 1, {"I", ""}},
        {"I am here", 2, 3, 99, {"I am here", ""}},
        {"I am", 2, 3, -4, {"", "I am"}},
        {"it's 9", 3, 1, 0, {"", "__'_ _"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskedEnglish(c.text, c.mastery, c.hint, c.typed), c.expected)
            << c.text << " m" << c.mastery << " h" << c.hint << " t" << c.typed;
}

} // namespace
