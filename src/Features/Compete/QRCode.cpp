/*
 * Encodes a URL as a QR code and draws it into a grayscale image at one pixel per module, leaving
 * any scaling to the caller.
 */
#include "Features/Compete/QRCode.h"

#include <qrencode.h>

#include <memory>

namespace features::compete::QRCode {

namespace {

constexpr int kQuietZone = 4;

struct FreeCode {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

std::optional<QImage> image(const QUrl &url) {
    const QByteArray data = url.toString(QUrl::FullyEncoded).toUtf8();
    std::unique_ptr<QRcode, FreeCode> code(QRcode_encodeData(
        int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
        QR_ECLEVEL_M));
    // Null when the encoder fails, for instance on a link too long for a QR code.
    if (!code)
        return std::nullopt;
    const int width = code->width;
    // A code 21 modules wide gives 21 + 2 × 4 = 29 pixels a side.
    const int side = width + 2 * kQuietZone;
    QImage out(side, side, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < width; ++y) {
        uchar *line = out.scanLine(y + kQuietZone);
        for (int x = 0; x < width; ++x)
            if (code->data[y * width + x] & 1) // bit 0: a dark module
                line[x + kQuietZone] = 0;
    }
    return out;
}

} // namespace features::compete::QRCode
