#pragma once
// A PNG decoded straight to a smaller size: rows are read one at a time and every pixel is
// averaged into the target pixel it falls in, so a picture of tens of megapixels (16 bits a
// channel, a palette, interlaced) never has to fit in memory whole, nor under Qt's allocation
// limit for decoded images. Safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {

// `data` decoded at `size` (each side clamped to 1 .. the picture's own) as a premultiplied ARGB
// image; a null image when it is no PNG, is damaged, has more than `maxPixels` pixels, or would
// put more than 2^24 of them into one pixel of `size`.
QImage decodePngScaled(const QByteArray &data, QSize size, qint64 maxPixels);

} // namespace platform
