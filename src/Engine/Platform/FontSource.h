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
};

// The platform's fonts.
class IFontSource {
public:
    virtual ~IFontSource() = default;

    // The face that draws Simplified Chinese; false with the reason (and what to install)
    // when there is none.
    virtual bool TryFindChineseFace(FontFace& face, std::string& error) = 0;
};

} // namespace Quietwick::Engine
