#pragma once
// The QR code of a link, for the projector's lobby: error correction level M, the link's UTF-8
// as 8-bit data, one pixel per module in black on white, with the standard's quiet zone of four
// modules on every side so that phones and decoders read it. Enlarging is the caller's, without
// smoothing.

#include <QImage>
#include <QUrl>

#include <optional>

namespace features::compete::QRCode {

// None when the link cannot be encoded (too long for a QR code).
std::optional<QImage> image(const QUrl &url);

} // namespace features::compete::QRCode
