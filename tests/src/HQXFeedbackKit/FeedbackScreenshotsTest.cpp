/*
 * Turns generated pictures into size-limited JPEGs and checks which window a screenshot is taken
 * of. Pictures are made in memory, encoded, passed through resizing, compression or normalization,
 * and the result is read back for its pixel size and measured against a shared byte limit. The
 * window tests show real top-level windows, so they need a platform where windows can become
 * active, and their checks depend on the order of the show and hide calls.
 */
#include "HQXFeedbackKit/FeedbackScreenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hqxfeedbackkit;
namespace collector = hqxfeedbackkit::FeedbackDiagnosticsCollector;

namespace {

// In bytes. captureCurrentAppWindowJPEG() takes no limit, so its built-in one must not exceed this
// value.
constexpr qsizetype kLimit = 420'000;

// A quality of -1 leaves the choice to the format's writer. A failed write is reported but does
// not end the test, so the caller goes on with whatever bytes there are.
QByteArray encoded(const QImage &image, const char *format, int quality = -1,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Random pixels hardly compress, which makes the encoded size large enough to force lower
// qualities. The pixels differ on each run and each call, so byte counts can be compared only for
// the same picture.
QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    auto *rng = QRandomGenerator::global();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | (rng->generate() & 0xffffffu);
    }
    return image;
}

// The JPEG's decoded size; fails the test when the bytes are not a JPEG.
QSize jpegSize(const QByteArray &bytes) {
    // The reader gets no format, so it finds one from the bytes. Its size is that of the stored
    // pixels, with no orientation tag applied.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    return reader.size();
}

} // namespace

TEST(FeedbackScreenshots, ResizedFloorsEachSideToAtLeastOnePixel) {
    // The longer side comes down to 1440 and the other is rounded down: 1441x10 gives 10 * 1440 /
    // 1441 = 9.99, so 9. For 100000x1 the short side would be 0.0144 and is held at 1. Smaller
    // sizes are not enlarged.
    const std::pair<QSize, QSize> cases[] = {
        {{3000, 1000}, {1440, 480}},
        {{1000, 800}, {1000, 800}},
        {{1441, 10}, {1440, 9}},
        {{1440, 1440}, {1440, 1440}},
        {{100000, 1}, {1440, 1}},
        {{1, 5000}, {1, 1440}},
        {{0, 0}, {0, 0}},
    };
    for (const auto &[from, to] : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(from.width()).arg(from.height()).toStdString());
        EXPECT_EQ(collector::resizedSize(from, 1440), to);
        // A null picture cannot be filled, so the empty size is checked by arithmetic alone. The
        // cast keeps the product from overflowing an int if larger cases are added.
        if (!from.isEmpty() && qint64(from.width()) * from.height() < 10'000'000) {
            QImage image(from, QImage::Format_RGB32);
            image.fill(Qt::gray);
            EXPECT_EQ(collector::resized(image, 1440).size(), to);
        }
    }
}

TEST(FeedbackScreenshots, NormalizeGivesNothingForWhatCannotFit) {
    EXPECT_FALSE(collector::normalizeImageData("not an image", kLimit));
    EXPECT_FALSE(collector::normalizeImageData({}, kLimit));
    QImage small(20, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    // The picture is valid here; a limit of zero bytes is what no JPEG can meet.
    EXPECT_FALSE(collector::normalizeImageData(encoded(small, "PNG"), 0));
    const auto fits = collector::normalizeImageData(encoded(small, "PNG"), kLimit);
    ASSERT_TRUE(fits);
    EXPECT_EQ(jpegSize(*fits), QSize(20, 20));
}

TEST(FeedbackScreenshots, NoisyPictureGoesDownTheLadder) {
    const auto jpeg = collector::normalizeImageData(encoded(noise(3000, 2000), "PNG"), kLimit);
    ASSERT_TRUE(jpeg);
    EXPECT_LE(jpeg->size(), kLimit);
    const QSize size = jpegSize(*jpeg);
    EXPECT_LE(size.width(), 1440);
    // The 3:2 shape survives whichever step was reached: 1440x960 gives 2880 on both sides,
    // 1080x720 gives 2160.
    EXPECT_EQ(size.width() * 2, size.height() * 3);
    // Guards the premise: if noise at 1440 px and quality 82 already fitted, the checks above
    // would not show that any step down was taken.
    EXPECT_GT(encoded(collector::resized(noise(3000, 2000), 1440), "JPEG", 82).size(), kLimit);

    // Quality goes down before size: a limit that the lowest quality at 1440 px just meets keeps
    // 1440 px, one byte less drops to 1080 px.
    const QImage sharp = noise(1440, 960);
    // Measured on the very picture that is compressed below, since one byte decides between the
    // two outcomes.
    const qsizetype lowest = encoded(sharp, "JPEG", 32).size();
    const auto at1440 = collector::compressJPEG(sharp, lowest);
    ASSERT_TRUE(at1440);
    EXPECT_EQ(jpegSize(*at1440), QSize(1440, 960));
    const auto at1080 = collector::compressJPEG(sharp, lowest - 1);
    ASSERT_TRUE(at1080);
    EXPECT_EQ(jpegSize(*at1080), QSize(1080, 720));
}

TEST(FeedbackScreenshots, LargePhotoIsDecodedScaledAndUpright) {
    QImage photo(8000, 6000, QImage::Format_RGB32); // 48 MP
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x * 255 / 8000, y * 255 / 6000, (x ^ y) & 0xff);
    }
    const QByteArray bytes = encoded(photo, "JPEG", 60, QImageIOHandler::TransformationRotate90);
    // Releases 8000 * 6000 * 4 = 192,000,000 bytes before the decoding starts.
    photo = QImage();
    {
        // Read whole, Qt refuses it: this is the picture that needs scaled decoding.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(QImageReader(&buffer).read().isNull());
    }
    const auto jpeg = collector::normalizeImageData(bytes, kLimit);
    ASSERT_TRUE(jpeg);
    EXPECT_LE(jpeg->size(), kLimit);
    // Upright, the photo is 6000x8000, so the width becomes 6000 * 1440 / 8000 = 1080. Since the
    // tag is not applied when reading the size, the pixels themselves must have been turned.
    EXPECT_EQ(jpegSize(*jpeg), QSize(1080, 1440)); // turned upright by its orientation tag
}

TEST(FeedbackScreenshots, TargetIsTheMainWindowWheneverOneIsVisible) {
    QMainWindow main;
    QDialog kit(&main);
    kit.setProperty(collector::kitDialogProperty, true);
    QDialog plain(&main);
    // Has no parent, so the main window can be found only through the list passed in.
    QDialog orphan;
    orphan.setProperty(collector::kitDialogProperty, true);
    main.show();

    EXPECT_EQ(collector::screenshotTarget(&kit, {&main}), &main);
    EXPECT_EQ(collector::screenshotTarget(&plain, {&main}), &main);
    // No central widget was set, so this passes null.
    EXPECT_EQ(collector::screenshotTarget(main.centralWidget(), {&main}), &main);
    EXPECT_EQ(collector::screenshotTarget(&orphan, {&orphan, &main}), &main);
    EXPECT_EQ(collector::screenshotTarget(nullptr, {&orphan, &main}), &main);
    // The form in the settings window, or in a dialog of it: the main window, whichever is
    // active.
    QWidget settingsWindow;
    QDialog fromSettings(&settingsWindow);
    fromSettings.setProperty(collector::kitDialogProperty, true);
    EXPECT_EQ(collector::screenshotTarget(&fromSettings, {&settingsWindow, &main}), &main);
    EXPECT_EQ(collector::screenshotTarget(&settingsWindow, {&settingsWindow, &main}), &main);
    // Without a visible main window, the window the learner sees.
    main.hide();
    // The marked dialog gives way to the window it belongs to, while an unmarked window stands for
    // itself.
    EXPECT_EQ(collector::screenshotTarget(&fromSettings, {&settingsWindow, &main}),
              &settingsWindow);
    EXPECT_EQ(collector::screenshotTarget(&settingsWindow, {&settingsWindow, &main}),
              &settingsWindow);
    // The main window is returned although hidden, because it is the parent of the marked dialog.
    EXPECT_EQ(collector::screenshotTarget(&kit, {&main}), &main) << "the dialog's own window";
    EXPECT_EQ(collector::screenshotTarget(&plain, {&main}), &plain);
    // The orphan is marked and the main window hidden, which leaves no candidate.
    EXPECT_EQ(collector::screenshotTarget(nullptr, {&orphan, &main}), nullptr);
}

TEST(FeedbackScreenshots, CapturesTheMainWindowNotTheWindowOfTheForm) {
    QMainWindow main;
    auto *label = new QLabel(QStringLiteral("Xin chào, Quenwick"));
    label->setAlignment(Qt::AlignCenter);
    main.setCentralWidget(label);
    main.resize(900, 600);
    main.show();
    QDialog form(&main);
    form.setProperty(collector::kitDialogProperty, true);
    form.resize(300, 200);
    form.show();
    form.activateWindow();
    // Activation is asynchronous; capturing earlier would not test the case of an active form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    const auto jpeg = collector::captureCurrentAppWindowJPEG();
    ASSERT_TRUE(jpeg);
    EXPECT_LE(jpeg->size(), kLimit);
    // The form is 300x200, so a picture of it would fail here.
    EXPECT_EQ(jpegSize(*jpeg), main.grab().size());

    // The form inside another window of the program (the settings window), active.
    form.hide();
    QWidget settingsWindow;
    settingsWindow.resize(740, 560);
    settingsWindow.show();
    settingsWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settingsWindow));
    const auto fromSettings = collector::captureCurrentAppWindowJPEG();
    ASSERT_TRUE(fromSettings);
    EXPECT_EQ(jpegSize(*fromSettings), main.grab().size());
    settingsWindow.hide();

    // A window 10 px wide or narrower gives nothing.
    main.hide();
    QMainWindow thin;
    // Lowers the minimum so that the window can become as narrow as 10 px.
    thin.setMinimumSize(1, 1);
    thin.resize(10, 200);
    thin.show();
    thin.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&thin));
    // Guards the premise, as the platform may refuse so narrow a window.
    ASSERT_EQ(thin.width(), 10);
    EXPECT_FALSE(collector::captureCurrentAppWindowJPEG());
}
