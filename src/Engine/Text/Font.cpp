/*
 * Rasterises the glyphs of one FreeType face on demand and caches line metrics, character lookups
 * and bitmaps. A request tries its map first; on a miss it goes through FaceReady, directly or by
 * way of SetPixelSize, and stores the outcome even when that failed. SaveGlyphs writes the three
 * caches as bytes, and FromKept fills a new font from them, putting off the opening of the face
 * until the first miss. Writer and reader must list the same fields in the same order and widths,
 * since nothing in the bytes marks where a field begins.
 */
#include "Engine/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace Quietwick::Engine {

namespace {

// Sizes are clamped to this before they become cache keys, so they fit the 16 bits that Glyph's
// key and the kept bytes give them.
constexpr int MaximumPixelSize = 512;

// FT_Error_String returns null when FreeType was built without its error texts; the number is
// shown then.
std::string FreeTypeErrorText(FT_Error code) {
    const char* text = FT_Error_String(code);
    return text ? std::string(text) : "FreeType error " + std::to_string(code);
}

} // namespace

struct Font::Handles {
    FT_Library library{nullptr};
    FT_Face face{nullptr};
    std::shared_ptr<const std::vector<std::byte>> bytes; // a face opened from memory reads these

    // The face goes before its library, because FT_Done_FreeType destroys faces still open and a
    // later FT_Done_Face would free one twice. The bytes, being a member, are released only after
    // this body has closed the face that reads them.
    ~Handles() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

Font::Font() : _handles(std::make_unique<Handles>()) {}

// Defined here, where Handles is complete, as unique_ptr needs to delete it.
Font::~Font() = default;

bool Font::TryOpen(const std::string& path, int faceIndex, std::unique_ptr<Font>& font, std::string& error) {
    FontFace face;
    face.path = path;
    face.index = faceIndex;
    return TryOpen(face, font, error);
}

bool Font::TryOpen(const FontFace& face, std::unique_ptr<Font>& font, std::string& error) {
    return Base::TryUnpack(Open(face), font, error);
}

// When OpenFace fails, the new font is destroyed here and its Handles closes whatever had been
// opened.
Base::Result<std::unique_ptr<Font>> Font::Open(const FontFace& face) {
    std::unique_ptr<Font> opened(new Font());
    QW_TRY(opened->OpenFace(face));
    return opened;
}

// A failure can leave the library, and even a face, in _handles, so the caller must then discard
// the font or replace the handles.
Base::Result<void> Font::OpenFace(const FontFace& face) {
    const int faceIndex = face.index;
    const bool inMemory = face.bytes != nullptr;
    // The mix of string and literal yields a temporary, which this reference keeps alive to the
    // end of the function.
    const std::string& name = !face.name.empty() ? face.name : (inMemory ? "a font in memory" : face.path);
    if (FT_Error code = FT_Init_FreeType(&_handles->library))
        return Base::Error{"Cannot start FreeType: " + FreeTypeErrorText(code)};
    // FreeType takes a negative index as a query about the file format, not as a face to load.
    if (faceIndex < 0)
        return Base::Error{"Invalid face index " + std::to_string(faceIndex) + " for " + name};
    FT_Error code = 0;
    if (inMemory) {
        // FreeType reads the bytes for as long as the face is open.
        _handles->bytes = face.bytes;
        code = FT_New_Memory_Face(_handles->library, reinterpret_cast<const FT_Byte*>(face.bytes->data()),
                                  static_cast<FT_Long>(face.bytes->size()), faceIndex, &_handles->face);
    } else {
        code = FT_New_Face(_handles->library, face.path.c_str(), faceIndex, &_handles->face);
    }
    if (code != 0)
        return Base::Error{"Cannot open font face " + std::to_string(faceIndex) + " of " + name + ": " +
                           FreeTypeErrorText(code)};
    FT_Face opening = _handles->face;
    if (!FT_IS_SCALABLE(opening))
        return Base::Error{"Font " + name + " has no scalable outlines"};
    // GlyphIndex passes Unicode code points, which FT_Get_Char_Index looks up in the map selected
    // here.
    if (FT_Select_Charmap(opening, FT_ENCODING_UNICODE) != 0)
        return Base::Error{"Font " + name + " has no Unicode character map"};
    _familyName = opening->family_name ? opening->family_name : "";
    _styleName = opening->style_name ? opening->style_name : "";
    _faceIndex = faceIndex;
    return {};
}

// On failure the handles are replaced too: OpenFace can fail with a face already open, say for
// want of a Unicode map, and the next call would otherwise report that face as ready.
bool Font::FaceReady() {
    if (_deferred == nullptr)
        return _handles->face != nullptr;
    // Emptying _deferred first means the opening is tried once; later calls answer from the face
    // handle alone.
    const std::unique_ptr<FontFace> face = std::move(_deferred);
    if (OpenFace(*face))
        return true;
    // A kept font whose file went away: what was kept still draws, the rest draws nothing.
    _handles = std::make_unique<Handles>();
    return false;
}

// The size is state of the face, so it must be set before glyphs are loaded or metrics read.
// _currentPixelSize stays 0 until a size was set and callers pass at least 1, so a match implies
// an open face.
bool Font::SetPixelSize(int pixelSize) {
    if (pixelSize == _currentPixelSize)
        return true;
    if (!FaceReady())
        return false;
    // A width of 0 makes FreeType use the height for both.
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
        // FreeType counts these in 1/64 pixel, with the descender negative below the baseline:
        // 2112 becomes an ascender of 33, and -512 a descender of 8.
        const FT_Size_Metrics& metrics = _handles->face->size->metrics;
        line.ascender = static_cast<float>(metrics.ascender) / 64.0f;
        line.descender = static_cast<float>(-metrics.descender) / 64.0f;
        line.height = static_cast<float>(metrics.height) / 64.0f;
    }
    _lines.emplace(pixelSize, line);
    return line;
}

// An index of 0 is cached as well, so a character the face lacks is not looked up again.
std::uint32_t Font::GlyphIndex(char32_t character) {
    if (auto found = _indices.find(character); found != _indices.end())
        return found->second;
    const std::uint32_t index =
        FaceReady() ? FT_Get_Char_Index(_handles->face, static_cast<FT_ULong>(character)) : 0;
    _indices.emplace(character, index);
    return index;
}

const GlyphBitmap& Font::Glyph(std::uint32_t glyphIndex, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaximumPixelSize);
    // The size takes the low 16 bits and the index the bits above: glyph 5 at 36 pixels gives 5 *
    // 65536 + 36 = 327716. SaveGlyphs splits the key the same way.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(glyphIndex) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto found = _glyphs.find(key); found != _glyphs.end())
        return found->second;

    // Stays empty, with no advance, when sizing, loading or rendering fails; it is cached like
    // that, so the failure is not retried.
    GlyphBitmap glyph;
    // Light hinting keeps the horizontal shapes and spacing of Han characters untouched.
    if (SetPixelSize(pixelSize) && FT_Load_Glyph(_handles->face, glyphIndex, FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Render_Glyph(_handles->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = _handles->face->glyph;
        // The slot is overwritten by the face's next load, so the pixels are copied out.
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        // In another pixel mode width and height stay 0: nothing is drawn, but the pen still
        // moves.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.width = static_cast<int>(bitmap.width);
            glyph.height = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                                  static_cast<std::size_t>(glyph.height));
            for (int row = 0; row < glyph.height; ++row) {
                // Rows lie pitch bytes apart, which can be more than the width; the copy packs
                // them without padding.
                const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                std::copy(source, source + glyph.width,
                          glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
            }
        }
    }
    _glyphOrder.push_back(key);
    // An unordered_map leaves its elements in place when it grows, so references returned earlier
    // stay valid.
    return _glyphs.emplace(key, std::move(glyph)).first->second;
}

namespace {

// What kept glyphs depend on besides the face: the rasteriser and how it is asked.
std::string KeptHeader(std::string_view faceIdentity) {
    // ReadKept compares this whole text. A change to the load target or render mode in Glyph, or
    // to the field layout, must change it too, or bytes kept earlier would be accepted and
    // misread.
    return "quietwick glyphs 2\nFreeType " + std::to_string(FREETYPE_MAJOR) + "." +
           std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH) + " light normal\n" +
           std::string(faceIdentity) + "\n";
}

class ByteWriter {
public:
    // Lowest byte first, whatever the machine's own order: 292 (0x0124) in two bytes becomes 24
    // 01. Bits beyond the given width are dropped.
    void Unsigned(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            _bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFFu));
    }
    void Float(float value) {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        Unsigned(bits, 4);
    }
    void Text(std::string_view text) {
        Unsigned(static_cast<std::uint32_t>(text.size()), 4);
        for (char c : text)
            _bytes.push_back(static_cast<std::byte>(c));
    }
    // Writes no length, unlike Text; the reader derives it from the width and height written
    // before.
    void Bytes(const std::vector<std::uint8_t>& values) {
        for (std::uint8_t value : values)
            _bytes.push_back(static_cast<std::byte>(value));
    }
    std::vector<std::byte> Take() { return std::move(_bytes); }

private:
    std::vector<std::byte> _bytes;
};

// Reads what ByteWriter wrote off the front of the bytes; false once they run out.
class ByteReader {
public:
    // Holds a reference, so the bytes must outlive the reader.
    explicit ByteReader(const std::vector<std::byte>& bytes) : _bytes(bytes) {}

    // _at never passes the end, so the subtraction cannot wrap. A failed read moves nothing.
    bool Unsigned(int bytes, std::uint32_t& value) {
        if (_bytes.size() - _at < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint32_t>(_bytes[_at++]) << (8 * i);
        return true;
    }
    bool Float(float& value) {
        std::uint32_t bits = 0;
        if (!Unsigned(4, bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool Text(std::string& text) {
        std::uint32_t size = 0;
        const std::byte* first = nullptr;
        // The length is checked against the bytes that remain before anything is allocated for it.
        if (!Unsigned(4, size) || !Bytes(size, first))
            return false;
        text.assign(reinterpret_cast<const char*>(first), size);
        return true;
    }
    bool Bytes(std::size_t count, const std::byte*& start) {
        if (_bytes.size() - _at < count)
            return false;
        start = _bytes.data() + _at;
        _at += count;
        return true;
    }
    bool AtEnd() const { return _at == _bytes.size(); }

private:
    const std::vector<std::byte>& _bytes;
    std::size_t _at{0};
};

} // namespace

std::vector<std::byte> Font::SaveGlyphs(std::string_view faceIdentity, std::size_t limit) const {
    ByteWriter out;
    out.Text(KeptHeader(faceIdentity));
    out.Text(_familyName);
    out.Text(_styleName);
    out.Unsigned(static_cast<std::uint32_t>(_lines.size()), 4);
    for (const auto& [size, line] : _lines) {
        out.Unsigned(static_cast<std::uint32_t>(size), 2);
        out.Float(line.ascender);
        out.Float(line.descender);
        out.Float(line.height);
    }
    out.Unsigned(static_cast<std::uint32_t>(_indices.size()), 4);
    for (const auto& [character, index] : _indices) {
        out.Unsigned(static_cast<std::uint32_t>(character), 4);
        out.Unsigned(index, 4);
    }
    // Restored glyphs come first in _glyphOrder, then those of this run, so the limit cuts off the
    // latest. Line metrics and character lookups are written without a limit.
    const std::size_t count = std::min(limit, _glyphOrder.size());
    out.Unsigned(static_cast<std::uint32_t>(count), 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t key = _glyphOrder[i];
        const GlyphBitmap& glyph = _glyphs.at(key);
        out.Unsigned(static_cast<std::uint32_t>(key >> 16), 4);
        out.Unsigned(static_cast<std::uint32_t>(key & 0xFFFFu), 2);
        // A negative offset goes out as two's complement, -1 as 0xFFFFFFFF, and ReadKept casts it
        // back.
        out.Unsigned(static_cast<std::uint32_t>(glyph.left), 4);
        out.Unsigned(static_cast<std::uint32_t>(glyph.top), 4);
        out.Float(glyph.advance);
        out.Unsigned(static_cast<std::uint32_t>(glyph.width), 2);
        out.Unsigned(static_cast<std::uint32_t>(glyph.height), 2);
        out.Bytes(glyph.coverage);
    }
    return out.Take();
}

std::unique_ptr<Font> Font::FromKept(const FontFace& face, std::string_view faceIdentity,
                                     const std::vector<std::byte>& kept) {
    // ReadKept can fail with the caches half filled; the font is dropped then.
    std::unique_ptr<Font> font(new Font());
    if (face.index < 0 || !font->ReadKept(faceIdentity, kept))
        return nullptr;
    // OpenFace normally sets the index, but it has not run yet.
    font->_faceIndex = face.index;
    font->_deferred = std::make_unique<FontFace>(face);
    return font;
}

bool Font::ReadKept(std::string_view faceIdentity, const std::vector<std::byte>& kept) {
    auto inRange = [](std::uint32_t size) {
        return size >= 1 && size <= static_cast<std::uint32_t>(MaximumPixelSize);
    };
    // What a face renders never reaches far beyond its pixel size; anything further (or not
    // a number) is a damaged or crafted cache, which is then rebuilt from the face, so that
    // no drawing arithmetic downstream can overflow.
    constexpr float Reach = 8.0f * static_cast<float>(MaximumPixelSize);
    // Reach is 8 * 512 = 4096 pixels.
    auto metric = [](float value) { return std::isfinite(value) && value >= -Reach && value <= Reach; };
    auto offset = [](std::uint32_t value) {
        const auto signedValue = static_cast<std::int32_t>(value);
        return signedValue >= -static_cast<std::int32_t>(Reach) &&
               signedValue <= static_cast<std::int32_t>(Reach);
    };
    auto extent = [](std::uint32_t value) { return value <= static_cast<std::uint32_t>(Reach); };
    ByteReader in(kept);
    std::string header;
    if (!in.Text(header) || header != KeptHeader(faceIdentity) || !in.Text(_familyName) ||
        !in.Text(_styleName))
        return false;
    std::uint32_t count = 0;
    if (!in.Unsigned(4, count))
        return false;
    // Nothing is reserved from the count, so a damaged, huge one merely runs out of bytes and
    // fails.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        LineMetrics line;
        if (!in.Unsigned(2, size) || !inRange(size) || !in.Float(line.ascender) ||
            !in.Float(line.descender) || !in.Float(line.height) || !metric(line.ascender) ||
            !metric(line.descender) || !metric(line.height))
            return false;
        _lines.emplace(static_cast<int>(size), line);
    }
    if (!in.Unsigned(4, count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t character = 0;
        std::uint32_t index = 0;
        if (!in.Unsigned(4, character) || !in.Unsigned(4, index))
            return false;
        _indices.emplace(static_cast<char32_t>(character), index);
    }
    if (!in.Unsigned(4, count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t index = 0, size = 0, left = 0, top = 0, width = 0, height = 0;
        GlyphBitmap glyph;
        const std::byte* coverage = nullptr;
        // The extents are checked before their product sizes the read, which holds it to 4096 *
        // 4096 bytes.
        if (!in.Unsigned(4, index) || !in.Unsigned(2, size) || !inRange(size) || !in.Unsigned(4, left) ||
            !in.Unsigned(4, top) || !in.Float(glyph.advance) || !in.Unsigned(2, width) ||
            !in.Unsigned(2, height) || !offset(left) || !offset(top) || !metric(glyph.advance) ||
            !extent(width) || !extent(height) ||
            !in.Bytes(static_cast<std::size_t>(width) * height, coverage))
            return false;
        glyph.left = static_cast<std::int32_t>(left);
        glyph.top = static_cast<std::int32_t>(top);
        glyph.width = static_cast<int>(width);
        glyph.height = static_cast<int>(height);
        const auto* first = reinterpret_cast<const std::uint8_t*>(coverage);
        glyph.coverage.assign(first, first + static_cast<std::size_t>(width) * height);
        const std::uint64_t key = (static_cast<std::uint64_t>(index) << 16) | size;
        // A repeated key keeps its first glyph and must not enter _glyphOrder again, or SaveGlyphs
        // would write it twice.
        if (_glyphs.emplace(key, std::move(glyph)).second)
            _glyphOrder.push_back(key);
    }
    // Bytes left over mean a layout that does not match, so they fail the whole read.
    return in.AtEnd();
}

} // namespace Quietwick::Engine
