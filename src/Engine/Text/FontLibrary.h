#pragma once

#include "Engine/Text/Font.h"
#include "Engine/Text/GlyphSource.h"

#include <memory>
#include <string>

namespace Quietwick::Engine {

class IFontSource;
class Logger;

// The faces labels draw with: the platform's Simplified Chinese face, opened on first use.
// Without one, labels still lay out (with hollow boxes of fixed metrics, so counts and
// reveals keep working) and the log says once why (and which package to install). Where
// the platform keeps them, the glyphs first drawn in a run are handed back at the next
// start, which then draws its first frames without rasterising.
class FontLibrary {
public:
    // Both must outlive the library.
    FontLibrary(Logger& log, IFontSource& source);
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    ~FontLibrary();

    IGlyphSource& Glyphs();
    // Whether the Chinese face could be opened (looks it up on first call).
    bool HasChineseFont();
    // Replaces the face for labels made after this call (tests use fixed metrics); the
    // source must outlive every label.
    void UseGlyphSource(IGlyphSource& source) { _override = &source; }

private:
    void Open();

    Logger* _log;
    IFontSource* _source;
    std::unique_ptr<Font> _font;
    std::unique_ptr<IGlyphSource> _fallback;
    IGlyphSource* _override{nullptr};
    bool _opened{false};
    std::string _faceIdentity;  // of the opened face; empty: its glyphs are not kept
    std::size_t _keptGlyphs{0}; // how many the source handed back at the start
};

} // namespace Quietwick::Engine
