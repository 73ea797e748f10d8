// A part of a screen grows with the window's interface size as far as its room allows, never
// below its 100 % size, and keeps the window's theme.
#include "DesignSystem/FittedScale.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "HQXThemeKit/ThemeContext.h"

using designsystem::FittedScale;
using hqxthemekit::ThemeContext;

TEST(FittedScale, TheLargestScaleThatFitsFromTheWindowsDownTo100) {
    int argc = 0;
    QApplication app(argc, nullptr);
    QWidget window;
    auto *context = new ThemeContext(&window);
    context->attach(&window);
    auto *part = new QWidget(&window);
    auto *label = new QLabel(QStringLiteral("Tôi thức giấc lúc sáu giờ."), part);
    hqxthemekit::sz(label, 15, QFont::Normal);
    (new QVBoxLayout(part))->addWidget(label);
    auto *fitted = new FittedScale(&window, part);
    // The part's text is this tall at the scale in force; it fits below `room` pixels.
    const auto textHeight = [label] {
        FittedScale::invalidateLayouts(label->parentWidget());
        return label->sizeHint().height();
    };
    context->setUiScale(1.5);
    const int atOne = [&] {
        fitted->setScale(1.0);
        return textHeight();
    }();
    const int atFull = [&] {
        fitted->setScale(1.5);
        return textHeight();
    }();
    ASSERT_GT(atFull, atOne) << "the text grows with the scale";

    const struct {
        const char *name;
        int room;
        double scale;
    } cases[] = {
        {"room for the window's size", atFull, 1.5},
        {"room for nothing", 0, 1.0},
        {"room for the 100 % size only", atOne, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(fitted->fit(1.5, [&] { return textHeight() <= c.room; }), c.scale);
        EXPECT_DOUBLE_EQ(fitted->scale(), c.scale);
        EXPECT_DOUBLE_EQ(ThemeContext::of(label)->uiScale(), c.scale);
    }
    // Between the two: the largest of the steps that fits, the one above it does not.
    const int room = (atOne + atFull) / 2;
    const double chosen = fitted->fit(1.5, [&] { return textHeight() <= room; });
    EXPECT_GT(chosen, 1.0);
    EXPECT_LT(chosen, 1.5);
    EXPECT_LE(textHeight(), room);
    fitted->setScale(chosen + FittedScale::kStep);
    EXPECT_GT(textHeight(), room);

    // The window keeps its own scale; the part takes the window's theme and motion setting.
    EXPECT_DOUBLE_EQ(ThemeContext::of(&window)->uiScale(), 1.5);
    EXPECT_DOUBLE_EQ(fitted->windowScale(), 1.5);
    const auto dark =
        hqxthemekit::AppThemeDefinition::classicFallback().resolved(true, std::nullopt);
    context->setTheme(dark);
    context->setReduceMotion(true);
    EXPECT_EQ(ThemeContext::of(label)->theme().color.bg, dark.color.bg);
    EXPECT_TRUE(ThemeContext::of(label)->reduceMotion());
}
