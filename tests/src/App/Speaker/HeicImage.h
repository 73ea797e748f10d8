// Encodes a picture as the content ships item images: HEIC, by libheif.
#pragma once

#include <QByteArray>
#include <QColor>

namespace testsupport {

// A plain picture of one colour; empty when libheif has no HEVC encoder.
QByteArray heicOf(int width, int height, QColor color);

} // namespace testsupport
