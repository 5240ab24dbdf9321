#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Quietwick::Engine {

// One face of a font: a file on disk, or the whole font file's bytes in memory (a browser
// hands over a subset font it fetched). The bytes are shared with the face that opens them
// and must not change.
struct FontFace {
    std::string path;                                    // used when bytes is empty
    std::shared_ptr<const std::vector<std::byte>> bytes; // the font file itself
    int index{0};                                        // face index inside a collection (.ttc)
    std::string name;                                    // for messages: the file or where it came from
    // Names the face's exact contents (its file, index, size and time), so that glyphs drawn
    // from it can be kept between runs (IFontSource::StoreGlyphs); empty: they are not.
    std::string identity;
};

// The platform's fonts.
class IFontSource {
public:
    virtual ~IFontSource() = default;

    // The face that draws Simplified Chinese; false with the reason (and what to install)
    // when there is none.
    virtual bool TryFindChineseFace(FontFace& face, std::string& error) = 0;

    // Glyphs drawn in an earlier run, as StoreGlyphs last kept them: a cache the caller checks
    // before it trusts it. A platform that keeps nothing returns none.
    virtual std::vector<std::byte> LoadGlyphs() { return {}; }
    virtual void StoreGlyphs(const std::vector<std::byte>& bytes) { (void)bytes; }
};

} // namespace Quietwick::Engine
