// Stands in for the macOS image decoding of item pictures: HEIC data read with libheif into a
// QImage.
#pragma once

#include <QByteArray>
#include <QImage>

namespace platform {

// The primary image of HEIF/HEIC data; a null image when the data is not one.
QImage decodeHeif(const QByteArray &data);

} // namespace platform
