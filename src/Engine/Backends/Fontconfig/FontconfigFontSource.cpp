#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"

#include "Engine/Backends/Fontconfig/FontLocator.h"

namespace Quietwick::Engine {

bool FontconfigFontSource::TryFindChineseFace(FontFace& face, std::string& error) {
    FontFaceInfo found;
    if (!FontLocator::TryFindChineseFont(found, error))
        return false;
    face = FontFace{};
    face.path = found.path;
    face.index = found.index;
    face.name = found.path;
    return true;
}

} // namespace Quietwick::Engine
