/*
 * Finds the Chinese face and, when a memory file is configured, remembers the answer so that later
 * starts can skip the fontconfig search. A remembered face is used only while its stamp, built
 * from the font file and two font cache folders, still matches; otherwise the search runs again
 * and the record is rewritten. Glyph bytes are kept in a second file beside the first. Without a
 * memory file nothing is read or stored, and every lookup searches.
 */
#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"

#include "Engine/Backends/Fontconfig/FontLocator.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

namespace Quietwick::Engine {

namespace {

constexpr const char* MemoryHeader = "quietwick remembered font 1";

// "size:mtime" of a file or folder, "-" when it does not exist.
std::string StatStamp(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return "-";
    // Only ever compared for equality, so the nanoseconds need no zero padding: 5120 bytes changed
    // at 90 s and 7 ns give "5120:90.7".
    return std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec);
}

std::string UserFontCache() {
    // A variable that is set but empty counts as unset. If neither helps, the empty result is
    // stamped as "-".
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache != '\0')
        return std::string(cache) + "/fontconfig";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.cache/fontconfig";
    return {};
}

// Written aside and renamed, so that a start never reads half a file; a failure only means
// the next start does the work again.
template <typename Write>
void WriteAside(const std::filesystem::path& file, Write write) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        // The inner scope closes the stream before the rename, so buffered bytes go out under the
        // temporary name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        write(out);
        if (!out)
            return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, file, ignored);
}

// Glyphs of a few screens take some hundred kilobytes; a bigger file is not read.
constexpr std::size_t MaxGlyphsBytes = std::size_t{8} << 20;

std::string Identity(const std::string& path, int index) {
    return path + "\n" + std::to_string(index) + "\n" + StatStamp(path);
}

} // namespace

std::string FontconfigFontSource::Stamp(const std::string& fontPath) {
    // A missing folder contributes "-", so its later appearance changes the stamp as well.
    return StatStamp(fontPath) + " " + StatStamp("/var/cache/fontconfig") + " " + StatStamp(UserFontCache());
}

bool FontconfigFontSource::TryRecall(FontFace& face) const {
    std::ifstream memory(*_memoryFile);
    std::string header;
    std::string stamp;
    std::string index;
    std::string path;
    // Reads the lines in the order Remember writes them: header, stamp, index, path. A missing
    // file fails at the first getline.
    if (!std::getline(memory, header) || header != MemoryHeader || !std::getline(memory, stamp) ||
        !std::getline(memory, index) || !std::getline(memory, path) || path.empty())
        return false;
    if (stamp != Stamp(path))
        return false;
    char* end = nullptr;
    const long number = std::strtol(index.c_str(), &end, 10);
    // Rejects an index with trailing text, such as "12x". The empty line needs its own test, since
    // strtol then also stops at the terminator; overflowing numbers fail the range check.
    if (index.empty() || *end != '\0' || number < 0 || number > 65535)
        return false;
    // Assigned only after every check has passed, so a failed recall leaves the caller's face as
    // it was.
    face = FontFace{};
    face.path = path;
    face.index = static_cast<int>(number);
    face.name = path;
    face.identity = Identity(path, face.index);
    return true;
}

void FontconfigFontSource::Remember(const FontFace& face) const {
    WriteAside(*_memoryFile, [&face](std::ofstream& out) {
        out << MemoryHeader << '\n' << Stamp(face.path) << '\n' << face.index << '\n' << face.path << '\n';
    });
}

bool FontconfigFontSource::TryFindChineseFace(FontFace& face, std::string& error) {
    if (_memoryFile && TryRecall(face))
        return true;
    FontFaceInfo found;
    if (!FontLocator::TryFindChineseFont(found, error))
        return false;
    face = FontFace{};
    face.path = found.path;
    face.index = found.index;
    face.name = found.path;
    if (_memoryFile) {
        // Set just as TryRecall sets it, so a found face and a recalled one carry the same
        // identity while the font file is unchanged.
        face.identity = Identity(face.path, face.index);
        Remember(face);
    }
    return true;
}

std::vector<std::byte> FontconfigFontSource::LoadGlyphs() {
    if (!_memoryFile)
        return {};
    std::ifstream in(GlyphsFile(), std::ios::binary);
    std::vector<std::byte> bytes;
    char buffer[1 << 16];
    // The limit is tested before each 64 KiB read, so at most 8 MiB comes back. A missing file
    // skips the loop and gives an empty result; gcount trims the last, partial read.
    while (in && bytes.size() < MaxGlyphsBytes) {
        in.read(buffer, sizeof buffer);
        const auto* first = reinterpret_cast<const std::byte*>(buffer);
        bytes.insert(bytes.end(), first, first + in.gcount());
    }
    return bytes;
}

void FontconfigFontSource::StoreGlyphs(const std::vector<std::byte>& bytes) {
    if (!_memoryFile)
        return;
    WriteAside(GlyphsFile(), [&bytes](std::ofstream& out) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
}

std::filesystem::path FontconfigFontSource::GlyphsFile() const {
    // Dereferences _memoryFile, so callers must first check that it is set.
    return _memoryFile->parent_path() / GlyphsFileName;
}

} // namespace Quietwick::Engine
