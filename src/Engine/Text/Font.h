#pragma once

#include "Engine/Platform/FontSource.h"
#include "Engine/Text/GlyphSource.h"

#include <memory>
#include <string>
#include <unordered_map>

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
    static bool TryOpen(const FontFace& face, std::unique_ptr<Font>& font, std::string& error);

    const std::string& FamilyName() const { return _familyName; }
    const std::string& StyleName() const { return _styleName; }
    int FaceIndex() const { return _faceIndex; }
    std::size_t CachedGlyphCount() const { return _glyphs.size(); }

    LineMetrics Line(int pixelSize) override;
    std::uint32_t GlyphIndex(char32_t character) override;
    const GlyphBitmap& Glyph(std::uint32_t glyphIndex, int pixelSize) override;

private:
    struct Handles;
    Font();
    bool SetPixelSize(int pixelSize);

    std::unique_ptr<Handles> _handles;
    std::string _familyName;
    std::string _styleName;
    int _faceIndex{0};
    int _currentPixelSize{0};
    std::unordered_map<std::uint64_t, GlyphBitmap> _glyphs;
    std::unordered_map<int, LineMetrics> _lines;
};

} // namespace Quietwick::Engine
