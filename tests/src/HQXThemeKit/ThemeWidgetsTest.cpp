/*
 * Checks how themed widgets get colours, fonts and sizes from a ThemeContext, and how that context
 * follows the engine, the system palette and the UI scale. In the host tests a ThemedSceneHost
 * wraps a content widget, and a change made on the engine or host must show on the widgets below
 * without touching them. Other tests cover widgets with no host, the folding layout, the segmented
 * control by mouse, keyboard and accessibility, and rendered background pixels. The fixture gives
 * each test its own engine and settings, but the application palette is shared by the whole
 * process.
 */
#include "HQXThemeKit/AdaptiveTwoColumnLayout.h"
#include "HQXThemeKit/Segmented.h"
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeGeometry.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace hqxthemekit;

namespace {

// Member order matters: members are destroyed in reverse, so the engine goes before the settings
// it holds a raw pointer to, and the settings go before the temporary directory that holds their
// file.
class ThemeWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        engine = std::make_unique<ThemeEngine>(std::nullopt, ThemeEngineConfig{"W", "quenwick", {}},
                                               settings.get(), tmp.filePath("wall"));
    }
    // The application palette outlives a test, so it is reset here; otherwise the dark palette set
    // in one test would leak into the next.
    void TearDown() override { QApplication::setPalette(QPalette()); }
    QTemporaryDir tmp;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ThemeEngine> engine;
};

TEST_F(ThemeWidgets, SceneHostRestylesEverythingBelowIt) {
    // Declared before the host, which receives its address, so that it is destroyed after the
    // host.
    SystemColorScheme scheme;
    auto *content = new QWidget;
    auto *badge = new ThemedBadge(QStringLiteral("mới"), std::nullopt, content);
    ThemedSceneHost host(*engine, &scheme, content);
    EXPECT_EQ(badge->theme(), AppThemeDefinition::classicFallback());
    EXPECT_EQ(host.palette().color(QPalette::Highlight), QColor("#B8523A"));

    engine->selectTheme("neon");
    EXPECT_EQ(badge->theme().id, "neon");
    engine->selectTheme("classic");
    engine->setAppearanceMode(ThemeAppearanceMode::dark);
    EXPECT_TRUE(badge->theme().isDark);
    EXPECT_EQ(host.palette().color(QPalette::Highlight), QColor("#E46A52"));
    engine->setTitleFontPreset(ThemeTitleFontPreset::mono);
    EXPECT_EQ(badge->theme().font.titleFamily, "mono");

    // Following the system: a dark desktop palette turns the theme dark, no engine call.
    engine->setAppearanceMode(ThemeAppearanceMode::system);
    // Starts from a known light palette, so the later switch to dark is a real change whatever the
    // desktop looks like. Window and WindowText are set together to keep the pair consistent.
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    // Lets queued palette events be delivered before the theme is read.
    QApplication::processEvents();
    EXPECT_FALSE(host.context()->theme().isDark);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor("#202124"));
    dark.setColor(QPalette::WindowText, QColor("#EEEEEE"));
    QApplication::setPalette(dark);
    QApplication::processEvents();
    EXPECT_TRUE(host.context()->theme().isDark);
    // The dark form of the fallback theme is its alternative colour set, so the badge must hold
    // exactly those tokens.
    EXPECT_EQ(badge->theme().color, *AppThemeDefinition::classicFallback().altColor);
}

TEST_F(ThemeWidgets, OutsideAnyHostTheClassicThemeAtScaleOne) {
    ThemedProgressBar bar;
    EXPECT_EQ(bar.theme(), AppThemeDefinition::classicFallback());
    EXPECT_EQ(bar.uiScale(), 1.0);
    QLabel label;
    sz(&label, 13, QFont::Normal);
    EXPECT_EQ(label.font().pixelSize(), 13);
}

TEST_F(ThemeWidgets, ScaledFontsFollowTheScale) {
    auto *content = new QWidget;
    auto *label = new QLabel(QStringLiteral("Ôn tập"), content);
    ThemedSceneHost host(*engine, nullptr, content);
    sz(label, 13, QFont::Normal);
    EXPECT_EQ(label->font().pixelSize(), 13);
    host.setUiScale(1.1);
    // 13 * 1.1 = 14.3, and the pixel size is a whole number, so 14.
    EXPECT_EQ(label->font().pixelSize(), 14);
    // A second call replaces the first request: at 0.9 the label shows 20 * 0.9 = 18, not 13 * 0.9
    // = 11.7.
    sz(label, 20, QFont::Bold, std::nullopt, ThemeFontRole::title);
    host.setUiScale(0.9);
    EXPECT_EQ(label->font().pixelSize(), 18);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
}

// A standard control with no font of its own shows the application's font at the host's scale.
TEST_F(ThemeWidgets, StandardControlsTakeTheApplicationFontAtTheScale) {
    auto *content = new QWidget;
    auto *button = new QPushButton(QStringLiteral("Lưu"), content);
    ThemedSceneHost host(*engine, nullptr, content);
    // QFontInfo gives the resolved pixel size; QFont::pixelSize() would return -1 for a font set
    // in points.
    const QFontInfo base(QApplication::font());
    // The scales go up, down and back to 1.0 to show that each starts from the application font.
    // Scaling the already scaled font would compound: 1.5 * 1.35 is about 2.03 instead of 1.35.
    for (const double k : {1.0, 1.5, 1.35, 1.0}) {
        SCOPED_TRACE(k);
        host.setUiScale(k);
        // Half a pixel of tolerance covers rounding to a whole pixel size.
        EXPECT_NEAR(QFontInfo(button->font()).pixelSize(), base.pixelSize() * k, 0.5);
        EXPECT_EQ(button->font().family(), QApplication::font().family());
    }
}

// A card's padding, given or the default, is in points times the scale.
TEST_F(ThemeWidgets, ACardsPaddingFollowsTheScale) {
    auto *content = new QWidget;
    auto *given = new ThemedCard(12, false, content);
    auto *standard = new ThemedCard(std::nullopt, false, content);
    ThemedSceneHost host(*engine, nullptr, content);
    for (const double k : {1.0, 1.5}) {
        SCOPED_TRACE(k);
        host.setUiScale(k);
        // Both cards differ only in padding, so the outsets computed from one card's style serve
        // for both. At 1.5 the given 12 becomes 18 and the default 18 becomes 27, added to the
        // outsets and rounded up.
        const QMarginsF out = cardOutsets(host.context()->theme(), k, given->style());
        EXPECT_EQ(given->contentsMargins().left(), int(std::ceil(out.left() + 12 * k)));
        EXPECT_EQ(standard->contentsMargins().left(), int(std::ceil(out.left() + 18 * k)));
    }
}

// Views built for a window before they are placed in it take the window's look at once, and are
// not styled again when placed; views built outside the scope, or placed elsewhere, are as before.
TEST_F(ThemeWidgets, ViewsBuiltForAHostAreStyledOnceInItsLook) {
    engine->selectTheme("neon");
    ThemedSceneHost host(*engine, nullptr, nullptr);
    host.setUiScale(1.2);
    // Counts the runs of the styling callback, so that a needless second styling shows up even
    // when the resulting font is the same.
    int styled = 0;
    QLabel *label = nullptr;
    QWidget *page = nullptr;
    {
        // While this object lives, a widget with no host above it resolves to the host's context.
        // The inner braces end that effect before the page is placed.
        const ThemeContext::Building building(host.context());
        page = new QWidget;
        label = new QLabel(QStringLiteral("Ôn tập"), page);
        // The tracker calls back once on creation and again when the context changes; the callback
        // asks the context it is given for the font, so it needs no lookup of its own.
        new ThemeContextTracker(label, [&](ThemeContext *c) {
            ++styled;
            label->setFont(c->sz(13, QFont::Normal, std::nullopt, ThemeFontRole::body));
        });
        EXPECT_EQ(ThemeContext::of(label), host.context());
    }
    EXPECT_EQ(styled, 1);
    // 13 * 1.2 = 15.6, shown as 16: the size is rounded to nearest, not cut off.
    EXPECT_EQ(label->font().pixelSize(), 16);
    host.addContent(page);
    // Showing the host and draining the event queue gives any deferred restyling its chance to
    // happen before the count is checked.
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(styled, 1) << "placed under the host it was built for: not styled again";
    host.setUiScale(1.0);
    EXPECT_EQ(styled, 2);
    EXPECT_EQ(label->font().pixelSize(), 13);

    // Out of the scope a view without a host reads the default context again.
    QLabel alone;
    EXPECT_EQ(ThemeContext::of(&alone), ThemeContext::defaultContext());
    // Built in the scope of one host and placed under another: it takes the other's look.
    ThemedSceneHost other(*engine, nullptr, nullptr);
    QWidget *moved = nullptr;
    ThemedProgressBar *bar = nullptr;
    {
        const ThemeContext::Building building(host.context());
        moved = new QWidget;
        bar = new ThemedProgressBar(0, 1, 8, std::nullopt, moved);
        // The first host was set back to 1.0 above. The change to 1.5 then proves that the
        // unplaced bar follows the host live rather than holding a copy of its scale.
        EXPECT_EQ(bar->uiScale(), 1.0);
        host.setUiScale(1.5);
        EXPECT_EQ(bar->uiScale(), 1.5);
    }
    other.addContent(moved);
    other.show();
    QApplication::processEvents();
    // The other host still has scale 1.0. A bar left on the context it was built for would read
    // 1.5 here.
    EXPECT_EQ(bar->uiScale(), 1.0);
}

TEST_F(ThemeWidgets, TwoColumnsFoldInNarrowParents) {
    QWidget parent;
    auto *layout = new AdaptiveTwoColumnLayout(16, &parent);
    auto *a = new QWidget;
    auto *b = new QWidget;
    a->setFixedHeight(50);
    b->setFixedHeight(70);
    layout->setColumns(a, b);
    parent.resize(700, 400);
    // The parent is never shown, so the layout is driven directly with the rectangle to test.
    layout->setGeometry(QRect(0, 0, 700, 400));
    EXPECT_TRUE(layout->isSideBySide());
    EXPECT_EQ(a->geometry().top(), b->geometry().top());
    layout->setGeometry(QRect(0, 0, 600, 400));
    EXPECT_FALSE(layout->isSideBySide());
    // QRect::bottom() is top + height - 1, so a 50-high widget at 0 has bottom 49 and the second
    // must start at 65 or lower, leaving room for the gap of 16.
    EXPECT_GE(b->geometry().top(), a->geometry().bottom() + 16);
}

TEST_F(ThemeWidgets, SegmentedReportsTheClickedValue) {
    // The initial selection matches none of the options, so the selection seen after the click can
    // only come from the click.
    Segmented seg({{QStringLiteral("a"), QStringLiteral("Một")},
                   {QStringLiteral("b"), QStringLiteral("Hai")},
                   {QStringLiteral("c"), QStringLiteral("Ba")}},
                  QStringLiteral("zzz"));
    // The control is never shown or laid out, so it needs a size before its segment rectangles are
    // used for the click.
    seg.resize(seg.sizeHint());
    QVariant got;
    QObject::connect(&seg, &Segmented::activated, [&](const QVariant &v) { got = v; });
    const QRectF second = seg.segmentRectsNow()[1];
    QTest::mouseClick(&seg, Qt::LeftButton, {}, second.center().toPoint());
    // The signal carries the option's value, not its label.
    EXPECT_EQ(got, QVariant(QStringLiteral("b")));
    EXPECT_EQ(seg.selection(), QVariant(QStringLiteral("b")));
    // The track holds the segments with its padding around them.
    const auto rects = seg.segmentRectsNow();
    EXPECT_DOUBLE_EQ(rects.first().left(), 3);
    EXPECT_LE(rects.last().right() + 3, seg.width());
}

// A screen reader sees the control as a list of tabs named by their labels, the selected one
// marked, and presses one by its default action as a click does.
TEST_F(ThemeWidgets, SegmentedIsATabListToAScreenReader) {
    Segmented seg({{1, QStringLiteral("Tiếng Việt")}, {2, QStringLiteral("English")}}, 1);
    seg.setAccessibleName(QStringLiteral("Ngôn ngữ"));
    seg.resize(seg.sizeHint());
    seg.show();
    QVariant got;
    QObject::connect(&seg, &Segmented::activated, [&](const QVariant &v) { got = v; });
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&seg);
    // An ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Ngôn ngữ"));
    ASSERT_EQ(list->childCount(), 2);
    struct Case {
        int index;
        QString name;
        bool selected;
    };
    for (const Case &c :
         {Case{0, QStringLiteral("Tiếng Việt"), true}, Case{1, QStringLiteral("English"), false}}) {
        SCOPED_TRACE(c.index);
        QAccessibleInterface *tab = list->child(c.index);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), c.name);
        // State flags are one-bit integer fields; the cast lets them be compared as a bool.
        EXPECT_EQ(bool(tab->state().selected), c.selected);
        EXPECT_EQ(tab->parent(), list);
        EXPECT_EQ(list->indexOfChild(tab), c.index);
        // Accessible rectangles are in screen coordinates while segment rectangles are fractional
        // and local, so the expected one is rounded outwards to whole pixels and then mapped.
        const QRect local = seg.segmentRectsNow()[c.index].toAlignedRect();
        EXPECT_EQ(tab->rect().topLeft(), seg.mapToGlobal(local.topLeft()));
    }
    // This pointer is kept to the end of the test: the same tab object must report its new state
    // after the press and still answer isValid() once its option is gone.
    QAccessibleInterface *english = list->child(1);
    ASSERT_NE(english->actionInterface(), nullptr);
    english->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(got, QVariant(2));
    EXPECT_TRUE(english->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    // The keyboard moves the choice as the pointer does.
    seg.setFocus();
    QTest::keyClick(&seg, Qt::Key_Left);
    EXPECT_EQ(got, QVariant(1));
    // The choice does not wrap round: Left on the first option leaves it at 1 instead of jumping
    // to 2.
    QTest::keyClick(&seg, Qt::Key_Left); // the first stays chosen
    EXPECT_EQ(seg.selection(), QVariant(1));
    QTest::keyClick(&seg, Qt::Key_Right);
    EXPECT_EQ(got, QVariant(2));
    // Fewer options: the extra tab goes invalid instead of reading a stale label.
    seg.setOptions({{1, QStringLiteral("Tiếng Việt")}});
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_FALSE(english->isValid());
}

// Encodes a solid 8 by 8 image through a buffer that writes into the returned array. The buffer
// must be open for writing before save().
QByteArray pngOf(QColor colour) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

TEST_F(ThemeWidgets, BackgroundShowsTheWallpaperUnderItsVeil) {
    AppThemeDefinition plain = AppThemeDefinition::classicFallback();
    // A pattern would tint the sampled pixel, so it is switched off to leave the bare background
    // colour to compare with.
    plain.deco.bgLayer = QStringLiteral("none");
    ThemedBackgroundLayer layer(engine.get(), true);
    layer.setOverrideTheme(plain);
    const QColor bg = plain.color.bgColor();
    // Samples the centre of a 40 by 30 rendering, away from its edges.
    auto pixel = [&](ThemedBackgroundLayer &l) {
        return l.renderLayer(QSize(40, 30), 1.0).toImage().pixelColor(20, 15);
    };
    EXPECT_EQ(pixel(layer), bg); // no wallpaper: background and (empty) pattern

    ASSERT_TRUE(engine->setWallpaper(pngOf(Qt::red)));
    engine->setWallpaperScrim(0.5);
    const QColor veiled = pixel(layer);
    // At a scrim of 0.5 the pixel is the average of the wallpaper and the background. Pure red
    // adds 255 to the red sum and 0 to the green one, so a background green of 240 would give 120.
    EXPECT_NEAR(veiled.red(), (255 + bg.red()) / 2, 2);
    EXPECT_NEAR(veiled.green(), bg.green() / 2, 2);

    // Built with false, the layer ignores the wallpaper that the same engine still holds.
    ThemedBackgroundLayer noWallpaper(engine.get(), false);
    noWallpaper.setOverrideTheme(plain);
    EXPECT_EQ(pixel(noWallpaper), bg);

    // The engine accepts the bytes and returns true, and they replace the red image; the failure
    // to decode shows only as a plain background.
    ASSERT_TRUE(engine->setWallpaper("not an image"));
    EXPECT_EQ(pixel(layer), bg); // undecodable bytes: as if there were none
}

TEST_F(ThemeWidgets, PageContainerPaintsTheThemeBackground) {
    auto *content = new QWidget;
    content->setMinimumHeight(50);
    AdaptiveScrollContainer page(900, content, nullptr);
    page.resize(400, 300);
    // The theme's background (its pattern shades it a little), not an unpainted black.
    const QColor px = page.grab().toImage().pixelColor(200, 250);
    const QColor bg = AppThemeDefinition::classicFallback().color.bgColor();
    EXPECT_EQ(px.alpha(), 255);
    EXPECT_NEAR(px.red(), bg.red(), 24);
    EXPECT_NEAR(px.green(), bg.green(), 24);
    EXPECT_NEAR(px.blue(), bg.blue(), 24);
}

// The column is the maximum width times the scale, limited by the room left: 700 - 48 = 652, and
// 900 * 1.25 = 1125 fits in 1400. With 40 available the margins exceed the width, and the result
// stops at 0 instead of going negative.
TEST(PageContainer, ColumnWidth) {
    EXPECT_DOUBLE_EQ(AdaptiveScrollContainer::columnWidth(1400, 900, 1), 900);
    EXPECT_DOUBLE_EQ(AdaptiveScrollContainer::columnWidth(700, 900, 1), 652);
    EXPECT_DOUBLE_EQ(AdaptiveScrollContainer::columnWidth(1400, 900, 1.25), 1125);
    EXPECT_DOUBLE_EQ(AdaptiveScrollContainer::columnWidth(40, 900, 1), 0);
}

} // namespace
