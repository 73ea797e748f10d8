/*
 * Decodes the primary picture of HEIF data into a QImage that owns its pixels. The data passes
 * from context to image handle to decoded image, and each stage is put into its own unique_ptr as
 * soon as it exists, so a failure at a later stage releases the earlier ones and returns a null
 * image.
 */
#include "Platform/Media/MediaParts.h"

#include <libheif/heif.h>

#include <memory>

namespace platform::media {
namespace {

struct ContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image *i) const { heif_image_release(i); }
};

} // namespace

QImage decodeHeif(const QByteArray &data) {
    if (data.isEmpty())
        return {};
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx)
        return {};
    // The context refers to the bytes of data instead of copying them, so data must stay unchanged
    // until ctx is gone.
    if (heif_context_read_from_memory_without_copy(ctx.get(), data.constData(),
                                                   static_cast<size_t>(data.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    // Rows may be padded, so stride can exceed width * 4 and has to be passed on to QImage.
    const uint8_t *pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    // Copied out before libheif's buffer is released.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace platform::media
