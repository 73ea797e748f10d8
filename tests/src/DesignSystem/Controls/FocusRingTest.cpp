// Every control that takes the focus shows it in the theme's focus colour, light and dark, at the
// smallest and the largest interface size: the program's painted pill, big button and segmented
// picker, and a standard push button under the theme's style; a click alone shows no ring.
#include "DesignSystem/FocusRing.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "DesignSystem/BigButton.h"
#include "DesignSystem/Pill.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "HQXThemeKit/ThemeStyle.h"

namespace {

using hqxthemekit::AppThemeDefinition;

int pixelsOf(const QImage &image, const QColor &color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

TEST(FocusRing, EveryControlShowsItsFocusInTheThemesFocusColour) {
    int argc = 0;
    QApplication app(argc, nullptr);
    struct Control {
        const char *name;
        std::function<QWidget *()> make;
        bool onAccent; // a face filled with the accent rings in the text on it
    };
    const Control controls[] = {
        {"pill", [] { return new designsystem::Pill(QStringLiteral("Grammar · 5 mới")); }, false},
        {"big button", [] { return new designsystem::BigButton(QStringLiteral("Gõ lại"), false); },
         false},
        {"primary big button",
         [] { return new designsystem::BigButton(QStringLiteral("Học mới (5) (Enter)"), true); },
         true},
        {"segmented picker",
         [] {
             return new hqxthemekit::Segmented(
                 {{1, QStringLiteral("Kỹ năng")}, {2, QStringLiteral("Thống kê")}}, 1);
         },
         false},
        {"push button", [] { return new QPushButton(QStringLiteral("Về trang chủ")); }, false},
    };
    for (const bool dark : {false, true})
        for (const double k : {1.0, 1.5})
            for (const Control &c : controls) {
                SCOPED_TRACE(std::string(c.name) + (dark ? ", dark" : ", light") + " at " +
                             std::to_string(k));
                const AppThemeDefinition theme =
                    AppThemeDefinition::classicFallback().resolved(dark, std::nullopt);
                hqxthemekit::ThemeStyle::apply(theme);
                QWidget window;
                auto *context = new hqxthemekit::ThemeContext(&window);
                context->setTheme(theme);
                context->setUiScale(k);
                context->attach(&window);
                auto *column = new QVBoxLayout(&window);
                auto *other = new QPushButton(QStringLiteral("Khác"));
                QWidget *control = c.make();
                column->addWidget(other);
                column->addWidget(control);
                window.show();
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
                const QColor ring =
                    c.onAccent ? theme.color.onAccentColor() : theme.color.accentColor();

                other->setFocus(Qt::TabFocusReason);
                window.setAttribute(Qt::WA_KeyboardFocusChange);
                const int away = pixelsOf(control->grab().toImage(), ring);
                control->setFocus(Qt::MouseFocusReason);
                window.setAttribute(Qt::WA_KeyboardFocusChange, false);
                EXPECT_EQ(pixelsOf(control->grab().toImage(), ring), away)
                    << "a click shows a ring";
                window.setAttribute(Qt::WA_KeyboardFocusChange);
                const int shown = pixelsOf(control->grab().toImage(), ring);
                // A ring all round: at least one pixel of its colour for each pixel of the
                // control's longer side.
                EXPECT_GT(shown - away, std::max(control->width(), control->height()))
                    << shown << " against " << away;
            }
}

} // namespace
