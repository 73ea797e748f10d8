/*
 * Tests the cross-fade that covers a window with a picture of the old look while the engine
 * already holds the new one. The fixture joins a real engine, a window showing only the themed
 * background, and the fade object that watches them. Tests change the engine, look for overlay
 * widgets in the window, and compare the colour of its middle pixel. Most fades are pushed to
 * their end by hand, and one runs in real time.
 */
#include "HQXThemeKit/ThemeCrossFade.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QApplication>
#include <QBuffer>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace hqxthemekit;

namespace {

// A window whose whole content is the themed background, with the cross-fade installed.
class CrossFade : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<QSettings>(tmp.filePath("s.ini"), QSettings::IniFormat);
        engine = std::make_unique<ThemeEngine>(std::nullopt, ThemeEngineConfig{"F", "fade", {}},
                                               settings.get(), tmp.filePath("wall"));
        // Chosen before the fade exists, so the setup starts no overlay and each test begins from
        // a known theme.
        engine->selectTheme("classic");
        window = std::make_unique<ThemedSceneHost>(*engine, nullptr,
                                                   new ThemedBackgroundLayer(engine.get()));
        fade = new ThemeCrossFade(*engine, window.get());
        window->resize(320, 200);
        window->show();
        // Lets the window be shown and laid out before a test changes the look or takes a picture.
        QApplication::processEvents();
    }
    QList<CrossFadeOverlay *> overlays() const {
        return window->findChildren<CrossFadeOverlay *>();
    }
    // Runs the fade in progress to its end.
    void finishFade() {
        if (CrossFadeOverlay *o = fade->overlay()) {
            auto *animation = o->findChild<QVariantAnimation *>();
            ASSERT_NE(animation, nullptr);
            animation->setCurrentTime(animation->duration());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Renders the window with its children, so an overlay on top is part of the colour. The point
    // is the middle of the 320 by 200 window.
    QColor centre() const { return window->grab().toImage().pixelColor(160, 100); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // window goes before the engine it refers to, and the engine before its settings.
    QTemporaryDir tmp;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ThemeEngine> engine;
    std::unique_ptr<ThemedSceneHost> window;
    ThemeCrossFade *fade = nullptr;
};

// A single flat colour, so it does not matter which part of the picture lands on the sampled
// pixel.
QByteArray png(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every change of look fades from a picture of the old look over its own time; the new state is
// in force at once.
TEST_F(CrossFade, EachChangeOfLookFadesOnceFromTheOldLook) {
    // The rows build on one another: each starts from the look the previous one left, and
    // "wallpaper removed" needs the wallpaper set just before it. An ASSERT inside a change
    // function leaves only that function, and the check of the applied state then runs as usual.
    const struct {
        const char *name;
        std::function<void(ThemeEngine &)> change;
        std::function<bool(const ThemeEngine &)> applied;
        int fadeMs;
        bool showsOnBackground; // a title font has no text on the bare background
    } cases[] = {
        {"theme", [](ThemeEngine &e) { e.selectTheme("neon"); },
         [](const ThemeEngine &e) { return e.current().id == "neon"; }, 220, true},
        {"appearance mode", [](ThemeEngine &e) { e.setAppearanceMode(ThemeAppearanceMode::light); },
         [](const ThemeEngine &e) { return e.appearanceMode() == ThemeAppearanceMode::light; }, 220,
         true},
        {"title font", [](ThemeEngine &e) { e.setTitleFontPreset(ThemeTitleFontPreset::mono); },
         [](const ThemeEngine &e) { return e.titleFontPreset() == ThemeTitleFontPreset::mono; },
         180, false},
        {"wallpaper", [](ThemeEngine &e) { ASSERT_TRUE(e.setWallpaper(png(Qt::red))); },
         [](const ThemeEngine &e) { return e.wallpaperData().has_value(); }, 220, true},
        {"wallpaper removed", [](ThemeEngine &e) { ASSERT_TRUE(e.clearWallpaper()); },
         [](const ThemeEngine &e) { return !e.wallpaperData().has_value(); }, 220, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Must be taken before the change, as it is the reference for both the start and the end
        // of the fade.
        const QColor before = centre();
        c.change(*engine);
        EXPECT_TRUE(c.applied(*engine));
        ASSERT_EQ(overlays().size(), 1);
        ASSERT_EQ(fade->overlay(), overlays().first());
        auto *animation = fade->overlay()->findChild<QVariantAnimation *>();
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->duration(), c.fadeMs);
        EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
        // At first the old look covers the new one.
        EXPECT_EQ(centre(), before);
        // Needed before the next row too, which expects exactly one overlay of its own.
        finishFade();
        EXPECT_TRUE(overlays().isEmpty());
        EXPECT_EQ(fade->overlay(), nullptr);
        if (c.showsOnBackground) {
            EXPECT_NE(centre(), before);
        }
    }
}

TEST_F(CrossFade, AChangeDuringAFadeKeepsOneOverlayAndTheFadeEndsByItself) {
    engine->selectTheme("neon");
    engine->selectTheme("pixel");
    EXPECT_EQ(overlays().size(), 1);
    EXPECT_EQ(engine->current().id, "pixel");
    // A QPointer turns null when the widget is deleted, so the wait can watch it without touching
    // a dead object. The 2000 ms are only an upper limit; waiting ends as soon as it is gone.
    QPointer<CrossFadeOverlay> overlay = fade->overlay();
    // Real time, as in the program: gone a little after its 0.22 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.isNull(); }, 2000));
    EXPECT_TRUE(overlays().isEmpty());
}

TEST_F(CrossFade, NoFadeWithReduceMotionHiddenOrWithoutChange) {
    // With reduced motion the theme still changes; only the overlay is left out.
    fade->setReduceMotion(true);
    engine->selectTheme("neon");
    EXPECT_EQ(engine->current().id, "neon");
    EXPECT_TRUE(overlays().isEmpty());

    fade->setReduceMotion(false);
    // The first two calls repeat the values in force. The scrim call is a real change, yet it must
    // not start a fade either.
    engine->selectTheme("neon"); // already in force
    engine->setAppearanceMode(engine->appearanceMode());
    engine->setWallpaperScrim(0.5); // the veil never fades
    EXPECT_TRUE(overlays().isEmpty());

    // The theme in force is neon, so choosing classic is a true change, and only the hidden window
    // explains the missing overlay.
    window->hide();
    engine->selectTheme("classic");
    EXPECT_EQ(engine->current().id, "classic");
    EXPECT_TRUE(overlays().isEmpty());
}

} // namespace
