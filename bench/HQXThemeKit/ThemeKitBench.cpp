// Repaint cost of the themed background and of a page of themed cards, offscreen.
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeKeywords.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QApplication>
#include <QBuffer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace hqxthemekit;

namespace {

QList<AppThemeDefinition> &catalog() {
    static QList<AppThemeDefinition> themes = AppThemeDefinition::loadCatalog(std::nullopt, {});
    return themes;
}

AppThemeDefinition themeWithPattern(int index) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    const auto k = keywords::backgroundPatterns[static_cast<std::size_t>(index)];
    t.deco.bgLayer = QString::fromUtf8(k.data(), qsizetype(k.size()));
    return t;
}

// A repaint of a 2560 × 1440 background whose pattern is already cached.
void BM_BackgroundRepaint(benchmark::State &state) {
    ThemedBackgroundLayer layer(nullptr, false);
    layer.setOverrideTheme(themeWithPattern(static_cast<int>(state.range(0))));
    layer.resize(2560, 1440);
    QImage target(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    layer.render(&target); // first paint fills the cache
    for (auto _ : state) {
        layer.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(layer.theme().deco.bgLayer.toStdString());
}
BENCHMARK(BM_BackgroundRepaint)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// The first paint at a new size or theme: the pattern drawn from scratch.
void BM_BackgroundFirstPaint(benchmark::State &state) {
    const AppThemeDefinition base = themeWithPattern(static_cast<int>(state.range(0)));
    QPixmap out;
    ThemedBackgroundLayer layer(nullptr, false);
    int flip = 0;
    for (auto _ : state) {
        AppThemeDefinition t = base;
        t.id = QString::number(++flip); // a new theme each time: no cache hit
        layer.setOverrideTheme(t);
        out = layer.renderLayer(QSize(2560, 1440), 1.0);
        benchmark::DoNotOptimize(out.cacheKey());
    }
    state.SetLabel(base.deco.bgLayer.toStdString());
}
BENCHMARK(BM_BackgroundFirstPaint)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// One frame of a 1440 × 900 window holding 30 themed cards, each with a text and a progress bar.
void BM_ThirtyCards(benchmark::State &state) {
    const AppThemeDefinition theme = catalog()[static_cast<qsizetype>(state.range(0))];
    ThemeContext context;
    context.setTheme(theme);
    ThemedBackgroundLayer root(nullptr, false);
    context.attach(&root);
    auto *grid = new QGridLayout(&root);
    for (int i = 0; i < 30; ++i) {
        auto *card = new ThemedCard(std::nullopt, i % 3 == 0, &root);
        auto *inner = new QVBoxLayout(card);
        auto *label = new QLabel(QStringLiteral("Thẻ số %1 · ôn tập").arg(i + 1), card);
        sz(label, 14, QFont::DemiBold);
        inner->addWidget(label);
        inner->addWidget(new ThemedProgressBar(i + 1, 30, 8, std::nullopt, card));
        grid->addWidget(card, i / 6, i % 6);
    }
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(1440, 900);
    root.show();
    QApplication::processEvents();
    QImage frame(1440, 900, QImage::Format_ARGB32_Premultiplied);
    root.render(&frame);
    for (auto _ : state) {
        root.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(theme.id.toStdString());
}
BENCHMARK(BM_ThirtyCards)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// A key typed over a page with a photo wallpaper (a few megabytes of JPEG): a 200 × 40 repaint
// of the cached background.
void BM_WallpaperSmallRepaint(benchmark::State &state) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    ThemeEngine engine(std::nullopt, {QStringLiteral("bench"), QStringLiteral("bench"), {}},
                       &settings, dir.path());
    QImage photo(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(photo.scanLine(y));
        QRandomGenerator::global()->fillRange(line, photo.width());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 90);
    engine.setWallpaper(bytes);
    ThemedBackgroundLayer layer(&engine, true);
    layer.resize(2560, 1440);
    QImage target(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    layer.render(&target); // first paint fills the cache
    for (auto _ : state) {
        layer.render(&target, QPoint(), QRegion(100, 100, 200, 40));
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB wallpaper");
}
BENCHMARK(BM_WallpaperSmallRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
