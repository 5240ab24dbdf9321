/*
 * Chooses once, on first need, what labels draw with: a font restored from kept glyphs, else one
 * opened from the source, else hollow boxes. The destructor hands glyphs back to the source, which
 * therefore has to be alive still.
 */
#include "Engine/Text/FontLibrary.h"

#include "Engine/Log/Logger.h"
#include "Engine/Platform/FontSource.h"

#include <map>
#include <utility>

namespace Quietwick::Engine {

namespace {

// Hollow boxes, one em wide for wide characters and half an em otherwise.
class BoxGlyphs final : public IGlyphSource {
public:
    LineMetrics Line(int pixelSize) override {
        const float s = static_cast<float>(pixelSize);
        return {s * 0.88f, s * 0.12f, s * 1.2f};
    }
    std::uint32_t GlyphIndex(char32_t c) override { return static_cast<std::uint32_t>(c); }
    const GlyphBitmap& Glyph(std::uint32_t index, int pixelSize) override {
        const bool wide = index >= 0x2E80;
        const bool blank = index == ' ' || index == 0x3000;
        auto& glyph = _cache[{wide ? 1u : (blank ? 2u : 0u), pixelSize}];
        // An advance of 0 marks an entry the map has just created.
        if (glyph.advance == 0) {
            // Rounding up gives 18 for a narrow box at size 36 and still 1 at size 1.
            glyph.advance = static_cast<float>(wide ? pixelSize : (pixelSize + 1) / 2);
            if (!blank) {
                glyph.left = 1;
                glyph.width = std::max(1, static_cast<int>(glyph.advance) - 2);
                glyph.height = std::max(1, pixelSize * 7 / 10);
                glyph.top = glyph.height;
                glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.height), 0);
                for (int y = 0; y < glyph.height; ++y) {
                    for (int x = 0; x < glyph.width; ++x) {
                        if (x == 0 || y == 0 || x == glyph.width - 1 || y == glyph.height - 1)
                            glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] = 255;
                    }
                }
            }
        }
        return glyph;
    }

private:
    // A map's elements never move, so references returned by Glyph stay valid.
    std::map<std::pair<std::uint32_t, int>, GlyphBitmap> _cache;
};

} // namespace

FontLibrary::FontLibrary(Logger& log, IFontSource& source) : _log(&log), _source(&source) {}

namespace {

// The glyphs kept between runs: those of the first screens (a few hundred), not all ever drawn.
constexpr std::size_t KeptGlyphLimit = 1024;

} // namespace

// Writes only when this run added glyphs and the kept set was not yet full: 300 kept and 320
// cached saves 320, while 1024 kept saves nothing more.
FontLibrary::~FontLibrary() {
    if (_font != nullptr && !_faceIdentity.empty() && _keptGlyphs < KeptGlyphLimit &&
        _font->CachedGlyphCount() > _keptGlyphs)
        _source->StoreGlyphs(_font->SaveGlyphs(_faceIdentity, KeptGlyphLimit));
}

void FontLibrary::Open() {
    if (_opened)
        return;
    // Set before the attempt, so a failure is neither retried nor logged again.
    _opened = true;
    FontFace face;
    std::string error;
    if (_source->TryFindChineseFace(face, error)) {
        _faceIdentity = face.identity;
        if (!_faceIdentity.empty()) {
            // Null means the kept bytes were refused; the face is then opened in full below.
            if ((_font = Font::FromKept(face, _faceIdentity, _source->LoadGlyphs()))) {
                _keptGlyphs = _font->CachedGlyphCount();
                return;
            }
        }
        auto opened = Font::Open(face);
        if (opened) {
            _font = std::move(opened).Value();
            return;
        }
        error = opened.Message();
    }
    _font.reset();
    _log->Error(error + " (labels draw hollow boxes until then)");
    _fallback = std::make_unique<BoxGlyphs>();
}

// An override is returned before Open, so using one does not search for a face.
IGlyphSource& FontLibrary::Glyphs() {
    if (_override != nullptr)
        return *_override;
    Open();
    // After Open either _font or _fallback is set.
    return _font ? static_cast<IGlyphSource&>(*_font) : *_fallback;
}

bool FontLibrary::HasChineseFont() {
    Open();
    return _font != nullptr;
}

} // namespace Quietwick::Engine
