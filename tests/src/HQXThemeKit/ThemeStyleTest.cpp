// The one style of every window, fed by the theme: standard controls drawn in the theme's
// colours, light and dark, as they appear on screen.
#include "HQXThemeKit/ThemeStyle.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeDefinition.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionFocusRect>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace hqxthemekit;

namespace {

double contrast(const QColor &a, const QColor &b) {
    return hqxthemekit::ThemeContrastChecker::contrastRatio(a.name(), b.name());
}

// Whether two colours are alike in every channel (not only in lightness).
bool near(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           60;
}

// The highest contrast of any pixel in `area` of `image` against `background`.
double strongest(const QImage &image, const QRect &area, const QColor &background) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

AppThemeDefinition classic(bool dark) {
    const auto themes = AppThemeDefinition::loadCatalog(std::nullopt, {});
    for (const auto &t : themes)
        if (t.id == "classic")
            return t.resolved(dark, std::nullopt);
    return AppThemeDefinition::classicFallback().resolved(dark, std::nullopt);
}

class ThemeStyleTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        theme = classic(GetParam());
        ASSERT_NE(ThemeStyle::apply(theme), nullptr);
    }
    void TearDown() override { QApplication::setPalette(QPalette()); }

    // The widget as shown in a window of the application palette; the window, and the widget
    // with it, lives until the end of the test.
    QImage shot(QWidget *w) {
        auto &window = windows.emplace_back(std::make_unique<QWidget>());
        auto *box = new QVBoxLayout(window.get());
        box->addWidget(w);
        window->resize(260, 60);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return w->grab().toImage();
    }

    std::vector<std::unique_ptr<QWidget>> windows;
    AppThemeDefinition theme;
};

TEST_P(ThemeStyleTest, IsTheApplicationsStyleAndFollowsTheTheme) {
    EXPECT_EQ(ThemeStyle::current(), QApplication::style());
    EXPECT_EQ(ThemeStyle::current()->theme(), theme);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), theme.color.surfaceColor());
    // Applying again keeps the one style.
    ThemeStyle *before = ThemeStyle::current();
    ThemeStyle::apply(classic(!GetParam()));
    EXPECT_EQ(ThemeStyle::current(), before);
    EXPECT_EQ(before->theme(), classic(!GetParam()));
}

// Inputs fill with the theme's surface, not the desktop's light default.
TEST_P(ThemeStyleTest, InputsFillWithTheSurface) {
    const std::pair<const char *, std::function<QWidget *()>> inputs[] = {
        {"line edit", [] { return new QLineEdit; }},
        {"spin box", [] { return new QSpinBox; }},
        {"time edit", [] { return new QTimeEdit(QTime(20, 0)); }},
        {"combo box",
         [] {
             auto *c = new QComboBox;
             c->setEditable(true);
             return c;
         }},
    };
    for (const auto &[name, make] : inputs) {
        SCOPED_TRACE(name);
        QWidget *w = make();
        const QImage image = shot(w);
        // Right of the text and left of any arrows: the field itself.
        const QColor inside = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_LT(contrast(inside, theme.color.surfaceColor()), 1.2)
            << inside.name().toStdString() << " against " << theme.color.surface.toStdString();
    }
}

// A disabled time reads clearly against its field.
TEST_P(ThemeStyleTest, DisabledTextStaysReadable) {
    auto *time = new QTimeEdit(QTime(20, 0));
    time->setEnabled(false);
    const QImage image = shot(time);
    const QColor field = image.pixelColor(4, image.height() / 2);
    EXPECT_GE(strongest(image, QRect(4, 4, image.width() / 2, image.height() - 8), field), 3.0);
}

// An empty check box shows its outline on the window colour.
TEST_P(ThemeStyleTest, AnUncheckedBoxIsSeen) {
    auto *box = new QCheckBox(QStringLiteral("Gửi kèm thông tin máy"));
    const QImage image = shot(box);
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    EXPECT_GE(strongest(image, indicator, theme.color.bgColor()), 2.5);
}

// A destructive button's label takes the danger colour; a plain one's does not.
TEST_P(ThemeStyleTest, ADestructiveButtonReadsInTheDangerColour) {
    const auto dangerPixels = [&](bool destructive) {
        auto *b = new QPushButton(QStringLiteral("Xoá tài khoản…"));
        if (destructive)
            ThemeStyle::markDestructive(b);
        EXPECT_EQ(ThemeStyle::isDestructive(b), destructive);
        const QImage image = shot(b);
        int n = 0;
        // Inside the frame: the label only.
        for (int y = 6; y < image.height() - 6; ++y)
            for (int x = 6; x < image.width() - 6; ++x)
                n += near(image.pixelColor(x, y), theme.color.dangerColor());
        return n;
    };
    const int marked = dangerPixels(true), plain = dangerPixels(false);
    EXPECT_GT(marked, 20);
    EXPECT_LT(plain, 3);
}

// The focus ring shows after keyboard navigation only, in the accent colour.
TEST_P(ThemeStyleTest, TheFocusRingIsForTheKeyboard) {
    const auto accentPixels = [&](QStyle::State state) {
        QImage image(60, 30, QImage::Format_ARGB32);
        image.fill(theme.color.bgColor());
        QPainter p(&image);
        QStyleOptionFocusRect option;
        option.rect = image.rect();
        option.state = QStyle::State_HasFocus | state;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p);
        p.end();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) != theme.color.bgColor();
        return n;
    };
    EXPECT_EQ(accentPixels(QStyle::State_None), 0);
    EXPECT_GT(accentPixels(QStyle::State_KeyboardFocusChange), 50);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ThemeStyleTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

// The menu bar's overflow arrows: pictures of every size, read when first drawn, in the direction
// of the layout.
TEST(ThemeStyleArrows, TheOverflowArrowsAreReadWhenDrawn) {
    ThemeStyle style;
    const struct {
        QStyle::StandardPixmap which;
        QSize smallest;
    } cases[] = {{QStyle::SP_ToolBarHorizontalExtensionButton, QSize(8, 5)},
                 {QStyle::SP_ToolBarVerticalExtensionButton, QSize(5, 8)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.which));
        const QIcon icon = style.standardIcon(c.which);
        ASSERT_FALSE(icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        ASSERT_EQ(sizes.size(), 3);
        EXPECT_EQ(sizes.front(), c.smallest);
        EXPECT_EQ(sizes.back(), c.smallest * 4);
        const QImage drawn = icon.pixmap(c.smallest * 2).toImage();
        ASSERT_FALSE(drawn.isNull());
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 0);
    }
}

} // namespace
