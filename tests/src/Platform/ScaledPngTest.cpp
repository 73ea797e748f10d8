// PNGs decoded straight to a smaller size: every kind of row libpng gives (interlaced passes
// included) lands where it belongs, transparency is averaged with its colour, and what is no
// PNG or too large gives nothing.
#include "Platform/ScaledPng.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <vector>

namespace {

// Four quadrants of one colour each: red, green / blue, half-transparent white.
QRgb quadrant(int x, int y, int width, int height) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!bottom)
        return right ? qRgba(0, 255, 0, 255) : qRgba(255, 0, 0, 255);
    return right ? qRgba(255, 255, 255, 128) : qRgba(0, 0, 255, 255);
}

void append(png_structp png, png_bytep data, png_size_t size) {
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<char *>(data), qsizetype(size));
}

// An 8-bit RGBA PNG, interlaced or not (Qt's writer does not interlace).
QByteArray pngOf(int width, int height, bool interlaced) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_byte> pixels(std::size_t(width) * height * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[std::size_t(y)] = pixels.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const QRgb c = quadrant(x, y, width, height);
            png_bytep p = rows[std::size_t(y)] + x * 4;
            p[0] = png_byte(qRed(c)), p[1] = png_byte(qGreen(c)), p[2] = png_byte(qBlue(c));
            p[3] = png_byte(qAlpha(c));
        }
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ScaledPng, EveryPixelLandsInItsPlace) {
    struct Case {
        const char *name;
        int width, height;
        bool interlaced;
        QSize size;
    };
    // Sides that leave some passes of the interlacing empty or short.
    const Case cases[] = {
        {"plain, a quarter", 40, 24, false, {10, 6}},
        {"interlaced, a quarter", 40, 24, true, {10, 6}},
        {"interlaced, whole", 40, 24, true, {40, 24}},
        {"interlaced, odd sides", 42, 18, true, {14, 6}},
        {"interlaced, two pixels", 2, 2, true, {2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image =
            platform::decodePngScaled(pngOf(c.width, c.height, c.interlaced), c.size, 1'000'000)
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), c.size);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb want = quadrant(x, y, c.size.width(), c.size.height());
                const QRgb got = image.pixel(x, y);
                ASSERT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
                // Half-transparent white comes back through premultiplication: within one step.
                EXPECT_LE(std::abs(qRed(got) - qRed(want)), 1) << x << "," << y;
                EXPECT_LE(std::abs(qGreen(got) - qGreen(want)), 1) << x << "," << y;
                EXPECT_LE(std::abs(qBlue(got) - qBlue(want)), 1) << x << "," << y;
            }
    }
}

TEST(ScaledPng, AveragesWhatFallsIntoOnePixel) {
    // The four quadrants of a 2 x 2 picture into one pixel.
    const QImage image = platform::decodePngScaled(pngOf(2, 2, true), {1, 1}, 4)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(1, 1));
    // Red, green, blue and half-transparent white: alpha (3 * 255 + 128) / 4.
    EXPECT_NEAR(qAlpha(image.pixel(0, 0)), (3 * 255 + 128) / 4.0, 1);
}

TEST(ScaledPng, RefusesWhatItCannotOrMayNotRead) {
    const QByteArray good = pngOf(40, 24, false);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(QImage(8, 8, QImage::Format_RGB32)));
    }
    const std::pair<const char *, QByteArray> inputs[] = {
        {"empty", {}},
        {"a JPEG", jpeg},
        {"cut short", good.left(good.size() / 2)},
        {"the header only", good.left(33)},
    };
    for (const auto &[name, data] : inputs) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(platform::decodePngScaled(data, {10, 6}, 1'000'000).isNull());
    }
    // One pixel past the limit.
    EXPECT_TRUE(platform::decodePngScaled(good, {10, 6}, 40 * 24 - 1).isNull());
    EXPECT_FALSE(platform::decodePngScaled(good, {10, 6}, 40 * 24).isNull());
}

} // namespace
