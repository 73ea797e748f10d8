#include "HQXFeedbackKit/FeedbackScreenshots.h"

#include "HQXFeedbackKit/FeedbackAttachmentSection.h"
#include "Platform/ScaledPng.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <array>

namespace hqxfeedbackkit::FeedbackDiagnosticsCollector {

namespace {

constexpr std::array<int, 3> kSizeLadder{1440, 1080, 720};
constexpr std::array<int, 4> kQualityLadder{82, 65, 48, 32};
constexpr qsizetype kWindowMaxBytes = 420'000;

bool isKitDialog(const QWidget *w) {
    return w && w->property(kitDialogProperty).toBool();
}

QImage flattenedOnWhite(const QImage &image) {
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image
                                                      : image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

std::optional<QByteArray> encodeJPEG(const QImage &image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

QSize resizedSize(QSize size, int maxDimension) {
    const qint64 longest = std::max(size.width(), size.height());
    if (maxDimension >= longest || longest <= 0)
        return size;
    // Integer arithmetic: the exact floor of side * max / longest.
    const auto side = [&](int s) {
        return static_cast<int>(std::max<qint64>(1, qint64(s) * maxDimension / longest));
    };
    return {side(size.width()), side(size.height())};
}

QImage resized(const QImage &image, int maxDimension) {
    const QSize target = resizedSize(image.size(), maxDimension);
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QByteArray> compressJPEG(const QImage &image, qsizetype maxBytes) {
    if (image.isNull())
        return std::nullopt;
    const QImage source = flattenedOnWhite(image);
    for (int maxDimension : kSizeLadder) {
        const QImage candidate = resized(source, maxDimension);
        for (int quality : kQualityLadder) {
            const auto bytes = encodeJPEG(candidate, quality);
            if (bytes && bytes->size() <= maxBytes)
                return bytes;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> normalizeImageData(const QByteArray &data, qsizetype maxBytes) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Decoding at the first ladder size keeps large photos under Qt's allocation limit (a
    // 48 MP photo decoded whole would be refused); a turn changes no side's length.
    const QSize size = reader.size();
    const QSize target = size.isValid() ? resizedSize(size, kSizeLadder.front()) : size;
    if (target != size)
        reader.setScaledSize(target);
    const bool png = reader.format() == "png";
    QImage image = reader.read();
    // Qt scales only some kinds of PNG while decoding (not 16 bits a channel, a palette or
    // interlacing); the others it decodes whole first, which past about 33 megapixels is over
    // its allocation limit. Those are read row by row at the target size.
    if (image.isNull() && target != size && png)
        image = platform::decodePngScaled(data, target, kImageMaxPixels);
    if (image.isNull())
        return std::nullopt;
    return compressJPEG(image, maxBytes);
}

QWidget *screenshotTarget(QWidget *active, const QList<QWidget *> &topLevels) {
    // The learner reports on the program, which the main window shows, whichever window holds
    // the form (a sheet over it, the settings window, the projector).
    for (QWidget *w : topLevels)
        if (qobject_cast<QMainWindow *>(w) && w->isVisible() && !isKitDialog(w))
            return w;
    QWidget *target = active ? active->window() : nullptr;
    while (isKitDialog(target))
        target = target->parentWidget() ? target->parentWidget()->window() : nullptr;
    return target;
}

std::optional<QByteArray> captureCurrentAppWindowJPEG() {
    QWidget *window =
        screenshotTarget(QApplication::activeWindow(), QApplication::topLevelWidgets());
    if (!window || window->width() <= 10 || window->height() <= 10)
        return std::nullopt;
    const QPixmap picture = window->grab();
    if (picture.isNull())
        return std::nullopt;
    return compressJPEG(picture.toImage(), kWindowMaxBytes);
}

} // namespace hqxfeedbackkit::FeedbackDiagnosticsCollector
