#include "Platform/ScaledPng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

struct Source {
    const unsigned char *data;
    std::size_t size;
    std::size_t at;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    std::size_t rowBytes = 0;
};

// At most 2^32 / 256 pixels fall into one target pixel.
constexpr qint64 kMaxPerCell = qint64(1) << 24;

// Sums of the premultiplied channels of the source pixels that fall into one target pixel.
struct Cell {
    std::uint32_t r = 0, g = 0, b = 0, a = 0, n = 0;
};

// libpng reports errors by a long jump: the two steps below hold nothing that needs a destructor
// between their setjmp and the calls that may jump.

// Reads the header and asks for 8-bit RGBA rows, whatever the file holds.
bool readHeader(png_structp png, png_infop info, Header *header) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_set_expand(png); // palette and small grey to 8 bits, a transparent colour to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // No interlace handling: each pass comes as its own small picture, placed below.
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Every row of every pass into the cells; `columns` maps a picture column to its target column.
// (Its own function: nothing of it lives across the setjmp of the caller.)
[[gnu::noinline]] void accumulate(png_structp png, const Header *header, png_bytep row, Cell *cells,
                                  const std::uint32_t *columns, png_uint_32 targetWidth,
                                  png_uint_32 targetHeight) {
    const int passes = header->interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 rows =
            header->interlaced ? PNG_PASS_ROWS(header->height, pass) : header->height;
        const png_uint_32 cols =
            header->interlaced ? PNG_PASS_COLS(header->width, pass) : header->width;
        if (rows == 0 || cols == 0)
            continue; // libpng skips an empty pass too
        // Picture column of pass column c: start + c * step.
        const png_uint_32 start = header->interlaced ? PNG_PASS_START_COL(pass) : 0;
        const png_uint_32 step =
            header->interlaced ? png_uint_32(1) << PNG_PASS_COL_SHIFT(pass) : 1;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row, nullptr);
            const png_uint_32 y = header->interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            Cell *line =
                cells + std::size_t(std::uint64_t(y) * targetHeight / header->height) * targetWidth;
            const std::uint32_t *column = columns + start;
            const png_bytep end = row + std::size_t(cols) * 4;
            for (png_bytep p = row; p != end; p += 4, column += step) {
                Cell &cell = line[*column];
                const std::uint32_t a = p[3];
                if (a == 255) {
                    cell.r += p[0], cell.g += p[1], cell.b += p[2];
                } else {
                    cell.r += (p[0] * a + 127) / 255;
                    cell.g += (p[1] * a + 127) / 255;
                    cell.b += (p[2] * a + 127) / 255;
                }
                cell.a += a;
                ++cell.n;
            }
        }
    }
}

bool readRows(png_structp png, const Header *header, png_bytep row, Cell *cells,
              const std::uint32_t *columns, png_uint_32 targetWidth, png_uint_32 targetHeight) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    accumulate(png, header, row, cells, columns, targetWidth, targetHeight);
    return true;
}

} // namespace

QImage decodePngScaled(const QByteArray &data, QSize size, qint64 maxPixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    Source source{reinterpret_cast<const unsigned char *>(data.constData()),
                  std::size_t(data.size()), 0};
    png_set_read_fn(png, &source, readBytes);

    QImage out;
    Header header;
    if (readHeader(png, info, &header) && header.width > 0 && header.height > 0 &&
        qint64(header.width) * header.height <= maxPixels &&
        header.rowBytes >= std::size_t(header.width) * 4) {
        const auto width = png_uint_32(std::clamp<qint64>(size.width(), 1, header.width));
        const auto height = png_uint_32(std::clamp<qint64>(size.height(), 1, header.height));
        // The sums of one cell stay within 32 bits.
        const auto perCell =
            (qint64(header.width) / width + 1) * (qint64(header.height) / height + 1);
        std::vector<Cell> cells(perCell <= kMaxPerCell ? std::size_t(width) * height : 0);
        std::vector<png_byte> row(header.rowBytes);
        std::vector<std::uint32_t> columns(cells.empty() ? 0 : header.width);
        for (png_uint_32 x = 0; x < columns.size(); ++x)
            columns[x] = std::uint32_t(std::uint64_t(x) * width / header.width);
        if (!cells.empty() &&
            readRows(png, &header, row.data(), cells.data(), columns.data(), width, height)) {
            out = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
            if (!out.isNull()) {
                const Cell *cell = cells.data();
                for (png_uint_32 y = 0; y < height; ++y) {
                    auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(y)));
                    for (png_uint_32 x = 0; x < width; ++x, ++cell) {
                        const std::uint32_t n = std::max<std::uint32_t>(cell->n, 1);
                        const auto mean = [n](std::uint32_t sum) { return int((sum + n / 2) / n); };
                        line[x] = qRgba(mean(cell->r), mean(cell->g), mean(cell->b), mean(cell->a));
                    }
                }
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

} // namespace platform
