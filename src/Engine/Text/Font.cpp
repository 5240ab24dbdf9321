#include "Engine/Text/Font.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace Quietwick::Engine {

namespace {

constexpr int MaximumPixelSize = 512;

std::string FreeTypeErrorText(FT_Error code) {
    const char* text = FT_Error_String(code);
    return text ? std::string(text) : "FreeType error " + std::to_string(code);
}

} // namespace

struct Font::Handles {
    FT_Library library{nullptr};
    FT_Face face{nullptr};
    std::shared_ptr<const std::vector<std::byte>> bytes; // a face opened from memory reads these

    ~Handles() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

Font::Font() : _handles(std::make_unique<Handles>()) {}

Font::~Font() = default;

bool Font::TryOpen(const std::string& path, int faceIndex, std::unique_ptr<Font>& font, std::string& error) {
    FontFace face;
    face.path = path;
    face.index = faceIndex;
    return TryOpen(face, font, error);
}

bool Font::TryOpen(const FontFace& face, std::unique_ptr<Font>& font, std::string& error) {
    const int faceIndex = face.index;
    const bool inMemory = face.bytes != nullptr;
    const std::string& name = !face.name.empty() ? face.name : (inMemory ? "a font in memory" : face.path);
    std::unique_ptr<Font> opened(new Font());
    if (FT_Error code = FT_Init_FreeType(&opened->_handles->library)) {
        error = "Cannot start FreeType: " + FreeTypeErrorText(code);
        return false;
    }
    if (faceIndex < 0) {
        error = "Invalid face index " + std::to_string(faceIndex) + " for " + name;
        return false;
    }
    FT_Error code = 0;
    if (inMemory) {
        // FreeType reads the bytes for as long as the face is open.
        opened->_handles->bytes = face.bytes;
        code = FT_New_Memory_Face(
            opened->_handles->library, reinterpret_cast<const FT_Byte*>(face.bytes->data()),
            static_cast<FT_Long>(face.bytes->size()), faceIndex, &opened->_handles->face);
    } else {
        code = FT_New_Face(opened->_handles->library, face.path.c_str(), faceIndex, &opened->_handles->face);
    }
    if (code != 0) {
        error = "Cannot open font face " + std::to_string(faceIndex) + " of " + name + ": " +
                FreeTypeErrorText(code);
        return false;
    }
    FT_Face opening = opened->_handles->face;
    if (!FT_IS_SCALABLE(opening)) {
        error = "Font " + name + " has no scalable outlines";
        return false;
    }
    if (FT_Select_Charmap(opening, FT_ENCODING_UNICODE) != 0) {
        error = "Font " + name + " has no Unicode character map";
        return false;
    }
    opened->_familyName = opening->family_name ? opening->family_name : "";
    opened->_styleName = opening->style_name ? opening->style_name : "";
    opened->_faceIndex = faceIndex;
    font = std::move(opened);
    return true;
}

bool Font::SetPixelSize(int pixelSize) {
    if (pixelSize == _currentPixelSize)
        return true;
    if (FT_Set_Pixel_Sizes(_handles->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return false;
    _currentPixelSize = pixelSize;
    return true;
}

LineMetrics Font::Line(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaximumPixelSize);
    if (auto found = _lines.find(pixelSize); found != _lines.end())
        return found->second;
    LineMetrics line{static_cast<float>(pixelSize), 0, static_cast<float>(pixelSize)};
    if (SetPixelSize(pixelSize)) {
        const FT_Size_Metrics& metrics = _handles->face->size->metrics;
        line.ascender = static_cast<float>(metrics.ascender) / 64.0f;
        line.descender = static_cast<float>(-metrics.descender) / 64.0f;
        line.height = static_cast<float>(metrics.height) / 64.0f;
    }
    _lines.emplace(pixelSize, line);
    return line;
}

std::uint32_t Font::GlyphIndex(char32_t character) {
    return FT_Get_Char_Index(_handles->face, static_cast<FT_ULong>(character));
}

const GlyphBitmap& Font::Glyph(std::uint32_t glyphIndex, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaximumPixelSize);
    const std::uint64_t key =
        (static_cast<std::uint64_t>(glyphIndex) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto found = _glyphs.find(key); found != _glyphs.end())
        return found->second;

    GlyphBitmap glyph;
    FT_Face face = _handles->face;
    // Light hinting keeps the horizontal shapes and spacing of Han characters untouched.
    if (SetPixelSize(pixelSize) && FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.width = static_cast<int>(bitmap.width);
            glyph.height = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                                  static_cast<std::size_t>(glyph.height));
            for (int row = 0; row < glyph.height; ++row) {
                const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                std::copy(source, source + glyph.width,
                          glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
            }
        }
    }
    return _glyphs.emplace(key, std::move(glyph)).first->second;
}

} // namespace Quietwick::Engine
