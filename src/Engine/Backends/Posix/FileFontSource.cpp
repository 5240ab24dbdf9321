/*
 * Offers one fixed font file and face index as the Chinese face, after checking that a regular
 * file is there.
 */
#include "Engine/Backends/Posix/FileFontSource.h"

#include <sys/stat.h>

namespace Quietwick::Engine {

bool FileFontSource::TryFindChineseFace(FontFace& face, std::string& error) {
    struct stat info {};
    if (::stat(_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "no font file at " + _path;
        return false;
    }
    // Reset first, so no field of an earlier face survives.
    face = FontFace{};
    face.path = _path;
    face.index = _index;
    face.name = _path;
    return true;
}

} // namespace Quietwick::Engine
