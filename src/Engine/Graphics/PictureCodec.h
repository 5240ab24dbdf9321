#pragma once

#include "Base/Result.h"
#include "Engine/Graphics/ImageRgba8.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace Quietwick::Engine {

// PNG and JPEG pictures to and from straight RGBA pixels.
class PictureCodec {
public:
    // Pictures larger than this on either side are refused rather than decoded.
    static constexpr int MaximumSide = 8192;

    // A PNG or JPEG file's bytes (the format is told by its signature).
    static Base::Result<ImageRgba8> Decode(std::span<const std::byte> encoded);
    static Base::Result<std::vector<std::byte>> EncodePng(const ImageRgba8& image);
    // The same in the out-parameter shape; on failure the out-parameter is left as it was.
    static bool TryDecode(std::span<const std::byte> encoded, ImageRgba8& image, std::string& error);
    static bool TryEncodePng(const ImageRgba8& image, std::vector<std::byte>& encoded, std::string& error);
};

} // namespace Quietwick::Engine
