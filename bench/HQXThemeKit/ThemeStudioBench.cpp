// The theme studio at 1440 × 900 with the ten themes, offscreen: a theme tile click until the
// whole studio has repainted, a change of appearance mode with every miniature resolved and
// repainted, and a step of the veil slider over a 24-megapixel wallpaper re-veiling the studio
// and a window background.
#include "HQXThemeKit/SystemColorScheme.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeSelectorGrid.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "HQXThemeKit/WallpaperSection.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hqxthemekit;

namespace {

// Times three changes to a live theme studio, a tile click, a mode switch and a veil step, each
// followed by a full draw into a pixmap. Every benchmark builds its own Studio, whose constructor
// already shows and draws the scene, so first layout and first paint stay out of the timed loop.
// Member order matters: the settings path comes from `tmp`, the engine takes the settings'
// address, and the host takes the engine, scheme and studio, so each is declared after what it is
// built from.
struct Studio {
    QTemporaryDir tmp;
    QSettings settings{tmp.filePath("s.ini"), QSettings::IniFormat};
    ThemeEngine engine{std::nullopt, {"B", "quenwick", {}}, &settings, tmp.filePath("wall")};
    SystemColorScheme scheme;
    ThemeStudioView *studio = new ThemeStudioView(engine, &scheme, false);
    ThemedSceneHost host{engine, &scheme, studio};
    QPixmap target{1440, 900};

    Studio() {
        host.resize(1440, 900);
        host.show();
        QApplication::processEvents();
        repaint();
    }
    // Everything visible drawn once, as the window would after the change.
    void repaint() {
        // Pending layout and update events run first, so the render draws the changed state and
        // their cost counts in the timing.
        QApplication::processEvents();
        QPainter p(&target);
        host.render(&p);
    }
};

void BM_StudioTileClick(benchmark::State &state) {
    Studio s;
    const QList<ThemeTile *> &tiles = s.studio->themeSelectorGrid()->tiles();
    int i = 0;
    for (auto _ : state) {
        // The pre-increment starts at the second tile; with ten tiles the clicks go 1, 2, ... 9,
        // 0, so consecutive clicks land on different tiles.
        tiles[++i % tiles.size()]->click();
        s.repaint();
    }
}
BENCHMARK(BM_StudioTileClick)->Unit(benchmark::kMillisecond);

void BM_StudioAppearanceMode(benchmark::State &state) {
    Studio s;
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        s.engine.setAppearanceMode(dark ? ThemeAppearanceMode::dark : ThemeAppearanceMode::light);
        s.repaint();
    }
}
BENCHMARK(BM_StudioAppearanceMode)->Unit(benchmark::kMillisecond);

QByteArray photo24mp() {
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void BM_ScrimStep24Megapixels(benchmark::State &state) {
    Studio s;
    if (!s.engine.setWallpaper(photo24mp())) {
        state.SkipWithError("wallpaper not stored");
        return;
    }
    ThemedBackgroundLayer window(&s.engine, true);
    window.resize(1440, 900);
    QPixmap windowTarget(1440, 900);
    QSlider *slider = s.studio->wallpaperSection()->scrimSlider();
    s.repaint();
    {
        QPainter p(&windowTarget);
        // Drawn once untimed; the block ends this painter before the loop opens another on the
        // same pixmap, which allows one at a time.
        window.render(&p);
    }
    int position = 0;
    for (auto _ : state) {
        // Steps of 7 wrap below the maximum: were it 100, 98 would be followed by 5. The value has
        // to differ each time, since QSlider signals no change for an equal one.
        position = (position + 7) % slider->maximum();
        slider->setValue(position);
        s.repaint();
        QPainter p(&windowTarget);
        window.render(&p);
    }
}
BENCHMARK(BM_ScrimStep24Megapixels)->Unit(benchmark::kMillisecond);

} // namespace
