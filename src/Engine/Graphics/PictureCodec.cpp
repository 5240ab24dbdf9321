/*
 * Turns PNG or JPEG bytes into tightly packed, straight RGBA rows, top to bottom, and writes such
 * images back out as PNG. Decode looks only at the leading bytes to choose libpng or stb_image,
 * and both decoders check the header's dimensions before allocating pixels. Failures come back as
 * Base::Error values, which the Try forms unpack for callers that use out-parameters. No state is
 * kept between calls.
 */
#include "Engine/Graphics/PictureCodec.h"

#include <cstring>
#include <memory>
#include <png.h>
#include <stb_image.h>

namespace Quietwick::Engine {

namespace {

bool IsPng(std::span<const std::byte> bytes) {
    static constexpr unsigned char Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size test comes first so that memcmp cannot read past a span shorter than the signature.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), Signature, 8) == 0;
}

bool IsJpeg(std::span<const std::byte> bytes) {
    return bytes.size() >= 3 && bytes[0] == std::byte{0xFF} && bytes[1] == std::byte{0xD8} &&
           bytes[2] == std::byte{0xFF};
}

Base::Result<ImageRgba8> DecodePng(std::span<const std::byte> bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return Base::Error{std::string("unreadable PNG: ") + png.message};
    // The header alone gives the size, so an oversized picture is refused before its pixels are
    // allocated. At the limit, 8192 x 8192 x 4 is 256 MiB. Leaving here skips the finishing read,
    // so the decoder state must be freed by hand.
    if (png.width == 0 || png.height == 0 || png.width > PictureCodec::MaximumSide ||
        png.height > PictureCodec::MaximumSide) {
        png_image_free(&png);
        return Base::Error{"PNG size out of range: " + std::to_string(png.width) + " x " +
                           std::to_string(png.height)};
    }
    // Set after the header read, which stores the file's own format here; libpng then converts
    // palette, grey or 16-bit input to four 8-bit channels.
    png.format = PNG_FORMAT_RGBA;
    ImageRgba8 decoded(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, decoded.pixels.data(), 0, nullptr)) {
        Base::Error error{std::string("unreadable PNG: ") + png.message};
        png_image_free(&png);
        return error;
    }
    return decoded;
}

Base::Result<ImageRgba8> DecodeJpeg(std::span<const std::byte> bytes) {
    int width = 0;
    int height = 0;
    int channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    // stb_image takes an int length, so the size is capped at 2^30 to keep the cast from
    // overflowing.
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width <= 0 || height <= 0 ||
        width > PictureCodec::MaximumSide || height > PictureCodec::MaximumSide)
        return Base::Error{"unreadable JPEG or size out of range"};
    // The 4 forces RGBA output whatever the file holds, with alpha 255 for a JPEG; channels still
    // receives the file's own count. The unique_ptr frees stb's buffer on every way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels)
        return Base::Error{std::string("unreadable JPEG: ") + stbi_failure_reason()};
    ImageRgba8 decoded(width, height);
    std::memcpy(decoded.pixels.data(), pixels.get(), decoded.pixels.size());
    return decoded;
}

} // namespace

Base::Result<ImageRgba8> PictureCodec::Decode(std::span<const std::byte> encoded) {
    if (IsPng(encoded))
        return DecodePng(encoded);
    if (IsJpeg(encoded))
        return DecodeJpeg(encoded);
    return Base::Error{"not a PNG or JPEG picture"};
}

bool PictureCodec::TryDecode(std::span<const std::byte> encoded, ImageRgba8& image, std::string& error) {
    return Base::TryUnpack(Decode(encoded), image, error);
}

Base::Result<std::vector<std::byte>> PictureCodec::EncodePng(const ImageRgba8& image) {
    // libpng reads by width and height, not by the vector's length, so the two must agree: a 2 x 3
    // image needs exactly 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return Base::Error{"cannot encode an empty or inconsistent image"};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The first call only measures the encoded size. In the second, size goes in as the buffer's
    // capacity and comes back as the bytes written, to which the vector is then trimmed.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr))
        return Base::Error{std::string("PNG encoding failed: ") + png.message};
    std::vector<std::byte> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return Base::Error{std::string("PNG encoding failed: ") + png.message};
    encoded.resize(size);
    return encoded;
}

bool PictureCodec::TryEncodePng(const ImageRgba8& image, std::vector<std::byte>& encoded,
                                std::string& error) {
    return Base::TryUnpack(EncodePng(image), encoded, error);
}

} // namespace Quietwick::Engine
