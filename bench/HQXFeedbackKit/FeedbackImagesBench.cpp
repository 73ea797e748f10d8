// normalizeImageData runs on the main thread when the learner attaches a picture or a
// screenshot: a 24 MP photo must take under 800 ms, a 2880 x 1800 screenshot under 250 ms.
#include "HQXFeedbackKit/FeedbackScreenshots.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Times normalizeImageData on two generated pictures, a grainy photo and a flat screenshot. Each
// benchmark makes sure the application exists, takes its encoded bytes from a function that builds
// them once, and hands them to normalize, whose loop holds the call being timed. Fixed random
// seeds draw the same pictures in every run.
void ensureApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// A quality of -1 leaves the choice to the format's default.
QByteArray encoded(const QImage &image, const char *format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A photo-like 6000 x 4000 picture: smooth light with fine grain, as a camera JPEG at 90.
const QByteArray &photo24MP() {
    // Drawn and encoded on the first call only, before the timed loop starts.
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // One grain value from 0 to 23 is added to all three channels, so the noise
                // changes brightness far more than hue.
                const int grain = int(rng.bounded(24u));
                // Red grows with x and green with y: the middle pixel (3000, 2000) starts from 100
                // and 90. Red peaks at 199 + 23 = 222.
                line[x] = qRgb(std::min(255, x * 200 / 6000 + grain),
                               std::min(255, y * 180 / 4000 + grain), std::min(255, 90 + grain));
            }
        }
        return encoded(image, "JPEG", 90);
    }();
    return bytes;
}

// A 2880 x 1800 window screenshot as PNG: flat panels, borders and rows of glyph-sized marks.
const QByteArray &screenshotPNG() {
    static const QByteArray bytes = [] {
        QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(246, 244, 238));
        QPainter p(&image);
        p.fillRect(0, 0, 520, 1800, QColor(232, 236, 230));
        QRandomGenerator rng(11);
        for (int card = 0; card < 12; ++card) {
            // Three columns by four rows: card 11 lands at x 2080, y 1340 and ends at 2780 by
            // 1720, inside the picture.
            const QRect r(600 + (card % 3) * 740, 80 + (card / 3) * 420, 700, 380);
            p.setPen(QColor(200, 200, 196));
            p.setBrush(Qt::white);
            p.drawRoundedRect(r, 28, 28);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 44, 52));
            for (int row = 0; row < 9; ++row)
                for (int x = r.left() + 30; x < r.right() - 40; x += 14 + int(rng.bounded(10u)))
                    p.drawRect(x, r.top() + 40 + row * 36, 10, 18);
        }
        // The painter is still in scope, so it is ended by hand before the image is encoded.
        p.end();
        return encoded(image, "PNG", -1);
    }();
    return bytes;
}

void normalize(benchmark::State &state, const QByteArray &bytes) {
    ensureApp();
    for (auto _ : state) {
        auto jpeg =
            hqxfeedbackkit::FeedbackDiagnosticsCollector::normalizeImageData(bytes, 420'000);
        if (!jpeg)
            state.SkipWithError("no JPEG");
        benchmark::DoNotOptimize(jpeg);
    }
}

void BM_Normalize24MPPhoto(benchmark::State &state) {
    ensureApp();
    normalize(state, photo24MP());
}

void BM_NormalizeScreenshot2880x1800(benchmark::State &state) {
    // Needed here because the argument below is built before normalize makes its own check.
    ensureApp();
    normalize(state, screenshotPNG());
}

} // namespace

BENCHMARK(BM_Normalize24MPPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeScreenshot2880x1800)->Unit(benchmark::kMillisecond);
