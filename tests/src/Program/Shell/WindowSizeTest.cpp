#include <gtest/gtest.h>

#include "Program/Shell/WindowSize.h"

namespace {

TEST(WindowSize, DefaultComesFromTheVisibleFrameWithinItsBounds) {
    const struct {
        const char *name;
        std::optional<QRect> frame;
        QSize expected;
    } cases[] = {
        {"large screen", QRect(0, 0, 2560, 1400), {1200, 760}},
        {"medium screen", QRect(0, 0, 1100, 700), {1060, 660}},
        {"small screen", QRect(0, 0, 900, 600), {960, 640}},
        {"no screen", std::nullopt, {1200, 760}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::defaultWindowSize(c.frame), c.expected);
    }
}

// Neither the opening size nor the minimum is larger than the screen's area less the frame; a
// screen with room keeps both as they are.
TEST(WindowSize, SizeAndMinimumGiveWayToTheAvailableArea) {
    const QSize wanted(960, 640), least(960, 640);
    const struct {
        const char *name;
        std::optional<QRect> area;
        QMargins frame;
        shell::WindowSizes expected;
    } cases[] = {
        {"room to spare", QRect(0, 0, 2560, 1400), {4, 30, 4, 4}, {{960, 640}, {960, 640}}},
        // 1440 x 900 at Qt's scale factor 1.5, less a 27-point panel.
        {"scaled screen", QRect(0, 27, 960, 573), {}, {{960, 573}, {960, 573}}},
        {"scaled screen with a frame",
         QRect(0, 27, 960, 573),
         {4, 30, 4, 4},
         {{952, 539}, {952, 539}}},
        {"no screen", std::nullopt, {}, {{960, 640}, {960, 640}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::fitWindowSizes(wanted, least, c.area, c.frame), c.expected);
    }
}

TEST(WindowSize, LaunchArgumentTakesExactlyTwoSensibleNumbers) {
    const struct {
        const char *text;
        std::optional<QSize> expected;
    } cases[] = {
        {"1280x800", QSize(1280, 800)},
        {"1280", std::nullopt},
        {"1280x800x600", std::nullopt},
        {"", std::nullopt},
        {"axb", std::nullopt},
        {"1280xx800", QSize(1280, 800)},    // an empty piece is dropped
        {"1280xabcx800", QSize(1280, 800)}, // one non-numeric piece among three
        {"1280.6x800.4", QSize(1281, 800)},
        // Only finite sizes a window can have.
        {"nanx800", std::nullopt},
        {"infx800", std::nullopt},
        {"1280xinf", std::nullopt},
        {"0x800", std::nullopt},
        {"-5x800", std::nullopt},
        {"32768x800", std::nullopt},
        {"1e300x800", std::nullopt},
        {"32767x1", QSize(32767, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shell::parseWindowSize(QString::fromLatin1(c.text)), c.expected);
    }
}

} // namespace
