#pragma once

#include "Base/Result.h"
#include "Engine/Platform/FontSource.h"
#include "Engine/Text/GlyphSource.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quietwick::Engine {

// One face of a font file, rasterised by FreeType, with its glyph cache. Not thread-safe:
// it belongs to the main thread like every widget.
class Font final : public IGlyphSource {
public:
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens face `faceIndex` of a font file or collection.
    static bool TryOpen(const std::string& path, int faceIndex, std::unique_ptr<Font>& font,
                        std::string& error);
    // Opens a face from its file or, when it has them, from its bytes in memory (kept alive
    // by the font).
    static Base::Result<std::unique_ptr<Font>> Open(const FontFace& face);
    static bool TryOpen(const FontFace& face, std::unique_ptr<Font>& font, std::string& error);

    const std::string& FamilyName() const { return _familyName; }
    const std::string& StyleName() const { return _styleName; }
    int FaceIndex() const { return _faceIndex; }
    std::size_t CachedGlyphCount() const { return _glyphs.size(); }

    // The first `limit` glyphs drawn, in that order, with the line metrics and character map
    // looked up so far, as bytes FromKept reads back.
    std::vector<std::byte> SaveGlyphs(std::string_view faceIdentity, std::size_t limit) const;
    // A face that an earlier run kept with SaveGlyphs under this identity and this FreeType:
    // it serves what was kept and opens the font file only when asked for anything else, so
    // that a start draws its first frames without opening or rasterising. Null for bytes
    // of another face or version, or damaged ones. Should the file fail to open later, what
    // was not kept draws nothing.
    static std::unique_ptr<Font> FromKept(const FontFace& face, std::string_view faceIdentity,
                                          const std::vector<std::byte>& kept);

    LineMetrics Line(int pixelSize) override;
    std::uint32_t GlyphIndex(char32_t character) override;
    const GlyphBitmap& Glyph(std::uint32_t glyphIndex, int pixelSize) override;

private:
    struct Handles;
    Font();
    Base::Result<void> OpenFace(const FontFace& face);
    bool ReadKept(std::string_view faceIdentity, const std::vector<std::byte>& kept);
    // Opens the face a kept font deferred; false when it cannot be opened.
    bool FaceReady();
    bool SetPixelSize(int pixelSize);

    std::unique_ptr<Handles> _handles;
    std::string _familyName;
    std::string _styleName;
    int _faceIndex{0};
    int _currentPixelSize{0};
    std::unordered_map<std::uint64_t, GlyphBitmap> _glyphs;
    std::vector<std::uint64_t> _glyphOrder; // keys of _glyphs, in the order they came
    std::unordered_map<int, LineMetrics> _lines;
    std::unordered_map<char32_t, std::uint32_t> _indices;
    std::unique_ptr<FontFace> _deferred; // the face a kept font opens on its first miss
};

} // namespace Quietwick::Engine
