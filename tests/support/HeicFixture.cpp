/*
 * Encodes a picture as HEVC with libheif and collects the finished file in a byte array. The
 * pixels are handed over as RGBA and are not turned: the orientation goes only into the encoding
 * options. Without an HEVC encoder the result is empty.
 */
#include "support/HeicFixture.h"

#include <cstring>

namespace vesk::test {

std::optional<QByteArray> heicWithOrientation(const QImage& source, heif_orientation orientation)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return std::nullopt;
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    heif_image* image = nullptr;
    heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgba.width(), rgba.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Copied row by row because libheif chooses its own stride, which may be wider than the
    // pixels: a row of 100 takes 400 bytes, and the next one starts at stride, not necessarily at
    // 400.
    for (int y = 0; y < rgba.height(); ++y) std::memcpy(plane + y * stride, rgba.constScanLine(y), rgba.width() * 4);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = orientation;
    heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    heif_image_release(image);

    QByteArray bytes;
    // Captures nothing, so that it converts to the plain function pointer the C interface takes;
    // the byte array comes in through userdata instead. It appends, so the output may arrive in
    // several pieces.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context, &writer, &bytes);
    heif_context_free(context);
    return bytes;
}

} // namespace vesk::test
