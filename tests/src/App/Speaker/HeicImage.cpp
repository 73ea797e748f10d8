/*
 * Builds a one-colour HEIC picture in memory for the image tests. The picture is filled as
 * interleaved 8-bit RGB, compressed by libheif's HEVC encoder and handed to a writer callback that
 * collects the file in a byte array. A failure at any checked step yields an empty array, which
 * callers can take as a reason to skip.
 */
#include "HeicImage.h"

#include <libheif/heif.h>

namespace testsupport {
namespace {

// Called by libheif with the finished file data; userdata is the QByteArray passed to
// heif_context_write. It appends, so data arriving in several pieces would stay in order.
heif_error appendTo(heif_context *, const void *data, size_t size, void *userdata) {
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data),
                                                static_cast<qsizetype>(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

} // namespace

QByteArray heicOf(int width, int height, QColor color) {
    QByteArray out;
    heif_context *ctx = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    // The chain stops at the first failure, leaving later pointers null for the release code
    // below.
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code ==
            heif_error_Ok) {
        int stride = 0;
        uint8_t *p = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stepped by the stride, because libheif may pad them: 64 pixels need 192
                // bytes, but the next row can begin later.
                uint8_t *px = p + y * stride + 3 * x;
                px[0] = static_cast<uint8_t>(color.red());
                px[1] = static_cast<uint8_t>(color.green());
                px[2] = static_cast<uint8_t>(color.blue());
            }
        heif_encoder_set_lossy_quality(encoder, 90);
        heif_writer writer{1, &appendTo};
        // Writing is tried only after a successful encode, and a failed write drops whatever was
        // already appended.
        if (heif_context_encode_image(ctx, image, encoder, nullptr, nullptr).code ==
                heif_error_Ok &&
            heif_context_write(ctx, &writer, &out).code != heif_error_Ok)
            out.clear();
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

} // namespace testsupport
