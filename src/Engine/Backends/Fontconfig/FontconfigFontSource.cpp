#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"

#include "Engine/Backends/Fontconfig/FontLocator.h"
#include "Engine/Storage/FileOperations.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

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

// The remembered face is four short lines.
constexpr std::size_t MaxMemoryBytes = 8192;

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
    std::istringstream memory(ReadCache(*_memoryFile, MaxMemoryBytes));
    std::string header;
    std::string stamp;
    std::string index;
    std::string path;
    if (!std::getline(memory, header) || header != MemoryHeader || !std::getline(memory, stamp) ||
        !std::getline(memory, index) || !std::getline(memory, path) || path.empty())
        return false;
    if (stamp != Stamp(path))
        return false;
    char* end = nullptr;
    const long number = std::strtol(index.c_str(), &end, 10);
    if (index.empty() || *end != '\0' || number < 0 || number > 65535)
        return false;
    face = FontFace{};
    face.path = path;
    face.index = static_cast<int>(number);
    face.name = path;
    face.identity = Identity(path, face.index);
    return true;
}

void FontconfigFontSource::Remember(const FontFace& face) const {
    WriteAside(*_memoryFile, std::string(MemoryHeader) + "\n" + Stamp(face.path) + "\n" +
                                 std::to_string(face.index) + "\n" + face.path + "\n");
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
    const std::string read = ReadCache(GlyphsFile(), MaxGlyphsBytes);
    std::vector<std::byte> bytes(read.size());
    if (!read.empty())
        std::memcpy(bytes.data(), read.data(), read.size());
    return bytes;
}

void FontconfigFontSource::StoreGlyphs(const std::vector<std::byte>& bytes) {
    if (!_memoryFile)
        return;
    WriteAside(GlyphsFile(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Through the one durable writer: a new temporary (never through a link planted at its
// name) renamed over a regular file only. A failure only means the next start does the
// work again.
void FontconfigFontSource::WriteAside(const std::filesystem::path& file, std::string_view bytes) const {
    (void)Files::WriteFileAtomically(*_fileSystem, file.string(), file.string() + ".tmp", bytes);
}

// A regular file of at most maxBytes, else nothing: a cache that is in doubt is rebuilt,
// and a FIFO or device at its name can neither block the start nor feed it for ever.
std::string FontconfigFontSource::ReadCache(const std::filesystem::path& file, std::size_t maxBytes) const {
    if (!Files::IsFile(*_fileSystem, file.string()))
        return {};
    auto bytes = Files::ReadFile(*_fileSystem, file.string(), maxBytes);
    return bytes ? std::move(bytes).Value() : std::string();
}

std::filesystem::path FontconfigFontSource::GlyphsFile() const {
    // Dereferences _memoryFile, so callers must first check that it is set.
    return _memoryFile->parent_path() / GlyphsFileName;
}

} // namespace Quietwick::Engine
