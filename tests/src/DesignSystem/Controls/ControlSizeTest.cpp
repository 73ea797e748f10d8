// The standard controls' size follows the UI scale of their window.
#include "DesignSystem/ControlSize.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"

using designsystem::ControlSize;

// The cases sit on both sides of each threshold: 1.149 stays regular while 1.15 is already large,
// and 1.3499 stays large while 1.35 is extraLarge, so each bound belongs to the larger size.
TEST(ControlSize, LargeFrom115ExtraLargeFrom135) {
    const struct {
        double scale;
        ControlSize size;
    } cases[] = {{0.85, ControlSize::regular},  {1.0, ControlSize::regular},
                 {1.149, ControlSize::regular}, {1.15, ControlSize::large},
                 {1.3499, ControlSize::large},  {1.35, ControlSize::extraLarge},
                 {2.0, ControlSize::extraLarge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(designsystem::controlSizeFor(c.scale), c.size);
    }
}

// The controls' heights and the layouts' default lengths follow the scale, and keep following it
// when a new theme (light or dark) comes into the style underneath.
TEST(ControlSize, ControlsAndLayoutsUnderAWindowFollowItsScaleThroughAChangeOfTheme) {
    // QApplication keeps a reference to argc, so it must be a variable that outlives the
    // application object.
    int argc = 0;
    QApplication app(argc, nullptr);
    hqxthemekit::ThemeStyle::apply(hqxthemekit::AppThemeDefinition::classicFallback());
    QStyle *before = QApplication::style();
    designsystem::ControlSizeStyle::install();
    designsystem::ControlSizeStyle::install(); // once is enough
    auto *style = dynamic_cast<designsystem::ControlSizeStyle *>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // A second wrapper would have the first one as its base, so this equality also shows that the
    // repeated install added no layer.
    EXPECT_EQ(style->baseStyle(), before); // the style in force stays underneath
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Cập nhật ngay"));
    auto *combo = new QComboBox;
    combo->addItem(QStringLiteral("Tiếng Việt"));
    layout->addWidget(button);
    layout->addWidget(combo);
    auto *context = new hqxthemekit::ThemeContext(&window);
    context->attach(&window);
    // The base lengths are read before any scale is set. Each step is computed from them and not
    // from the step before, so the return to 1.0 at the end would reveal scaling that piles up.
    const int buttonBase = button->sizeHint().height();
    const int comboBase = combo->sizeHint().height();
    const QMargins marginsBase = layout->contentsMargins();
    const int spacingBase = layout->spacing();
    ASSERT_GT(spacingBase, 0);
    const struct {
        const char *step;
        double k;
        bool dark;
    } steps[] = {{"100 %", 1.0, false},
                 {"120 %", 1.2, false},
                 {"150 %", 1.5, false},
                 {"150 %, dark", 1.5, true},
                 {"100 %, dark", 1.0, true}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        hqxthemekit::ThemeStyle::apply(
            hqxthemekit::AppThemeDefinition::classicFallback().resolved(s.dark, std::nullopt));
        // Applying a theme must change only what lies underneath: the application still holds the
        // same ControlSizeStyle object.
        EXPECT_EQ(QApplication::style(), style);
        // The scale is set before the refresh, and the sizes are read only after both.
        context->setUiScale(s.k);
        designsystem::ControlSizeStyle::refresh(&window);
        const int least =
            designsystem::minimumControlHeight(designsystem::controlSizeFor(s.k), s.k);
        // The scale sets a floor, not a factor: a control whose own height already exceeds the
        // minimum keeps it.
        EXPECT_EQ(button->sizeHint().height(), std::max(buttonBase, least));
        EXPECT_EQ(combo->sizeHint().height(), std::max(comboBase, least));
        if (s.k >= 1.35) {
            EXPECT_GT(button->sizeHint().height(), buttonBase); // visibly larger
        }
        // Each margin is rounded by itself from its base; a base of 9 at 1.2 gives 10.8, so 11.
        EXPECT_EQ(layout->contentsMargins(),
                  QMargins(qRound(marginsBase.left() * s.k), qRound(marginsBase.top() * s.k),
                           qRound(marginsBase.right() * s.k), qRound(marginsBase.bottom() * s.k)));
        EXPECT_EQ(layout->spacing(), qRound(spacingBase * s.k));
        // An alert over the window: its text, buttons and frame at the window's scale.
        QMessageBox alert(QMessageBox::Question, QStringLiteral("Thoát?"),
                          QStringLiteral("Bài đang làm dở."), QMessageBox::Ok, &window);
        // The alert is never shown, so it has to be polished by hand before its font and button
        // sizes are read.
        alert.ensurePolished();
        // QFontInfo reports whole pixels, hence the tolerance of half a pixel.
        EXPECT_NEAR(QFontInfo(alert.font()).pixelSize(),
                    QFontInfo(QApplication::font()).pixelSize() * s.k, 0.5);
        EXPECT_EQ(alert.button(QMessageBox::Ok)->sizeHint().height(), std::max(buttonBase, least));
    }
}
