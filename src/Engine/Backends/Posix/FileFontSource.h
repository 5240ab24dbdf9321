#pragma once

#include "Engine/Platform/FontSource.h"

#include <string>

namespace Quietwick::Engine {

// The face at a known place in a font file: the web build's subset font, or, where there is
// no fontconfig to ask (the wasm tests under Node), Debian's collection at its path.
class FileFontSource final : public IFontSource {
public:
    explicit FileFontSource(std::string path, int index = 0) : _path(std::move(path)), _index(index) {}

    // False, naming the file, when there is no regular file at the path.
    bool TryFindChineseFace(FontFace& face, std::string& error) override;

private:
    std::string _path;
    int _index;
};

} // namespace Quietwick::Engine
