#include "Engine/Assets/AssetLoader.h"

#include "Base/Text.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Log/Logger.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

namespace Quietwick::Engine {

namespace {

const std::vector<std::string> TextExtensions{".json", ".txt"};
const std::vector<std::string> PictureExtensions{".png", ".jpg", ".jpeg"};
const std::vector<std::string> AudioExtensions{".wav", ".ogg"};

std::string LowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

// Only a regular file no larger than maxBytes is read: a FIFO would block the game, a
// device or a huge file would feed it until the memory runs out.
bool IsReadable(const std::filesystem::path& file, std::uintmax_t maxBytes, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        why = "not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > maxBytes) {
        why = error ? error.message() : "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    return true;
}

bool TryReadFile(const std::filesystem::path& file, std::vector<std::byte>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return false;
    }
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return static_cast<bool>(in) || bytes.empty();
}

} // namespace

AssetLoader::AssetLoader(std::vector<std::filesystem::path> roots, Logger& log)
    : _roots(std::move(roots)), _log(&log) {}

bool AssetLoader::IsSafeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\' || c == ':') {
            return false;
        }
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment = path.substr(start, slash - start);
        if (segment.empty() || segment == ".") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

bool AssetLoader::IsSafeAssetName(std::string_view name) {
    return name.find('/') == std::string_view::npos && IsSafeAssetPath(name);
}

bool AssetLoader::CheckPath(std::string_view path) {
    if (IsSafeAssetPath(path)) {
        return true;
    }
    _log->Warning("asset path rejected, it must stay inside the asset folders: \"" +
                  Core::Text::EscapeControlCharacters(path) + "\"");
    return false;
}

std::filesystem::path AssetLoader::FindFile(std::string_view path,
                                            const std::vector<std::string>& extensions) const {
    const std::filesystem::path relative{std::string(path)};
    const std::string ownExtension = LowerExtension(relative);
    const bool hasKnownExtension =
        std::find(extensions.begin(), extensions.end(), ownExtension) != extensions.end();
    std::error_code ec;
    for (const auto& root : _roots) {
        const std::filesystem::path base = root / relative;
        for (const auto& extension : extensions) {
            std::filesystem::path candidate = base;
            candidate += extension;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                return candidate;
            }
        }
        if (hasKnownExtension && std::filesystem::is_regular_file(base, ec)) {
            return base;
        }
    }
    return {};
}

std::shared_ptr<const void> AssetLoader::Cached(Kind kind, std::string_view path) const {
    const auto it = _cache.find({kind, std::string(path)});
    return it == _cache.end() ? nullptr : it->second;
}

void AssetLoader::ReleaseAsset(const void* asset) {
    if (asset == nullptr) {
        return;
    }
    std::erase_if(_cache, [&](const auto& entry) { return entry.second.get() == asset; });
}

std::shared_ptr<const TextAsset> AssetLoader::LoadText(std::string_view path) {
    if (!CheckPath(path)) {
        return nullptr;
    }
    if (auto cached = Cached(Kind::Text, path)) {
        return std::static_pointer_cast<const TextAsset>(cached);
    }
    const std::filesystem::path file = FindFile(path, TextExtensions);
    std::vector<std::byte> bytes;
    if (file.empty()) {
        return nullptr;
    }
    if (std::string why; !IsReadable(file, MaxTextBytes, why)) {
        _log->Warning("asset refused: " + file.string() + ": " + why);
        return nullptr;
    }
    if (!TryReadFile(file, bytes)) {
        _log->Warning("asset unreadable: " + file.string());
        return nullptr;
    }
    auto asset = std::make_shared<TextAsset>();
    asset->name = std::string(path);
    asset->text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (asset->text.starts_with("\xEF\xBB\xBF")) {
        asset->text.erase(0, 3);
    }
    _cache[{Kind::Text, asset->name}] = asset;
    return asset;
}

std::optional<Picture> AssetLoader::LoadPicture(std::string_view path) {
    if (!CheckPath(path)) {
        return std::nullopt;
    }
    if (const auto cached = _pictures.find(path); cached != _pictures.end()) {
        return cached->second;
    }
    const std::filesystem::path file = FindFile(path, PictureExtensions);
    if (file.empty()) {
        return std::nullopt;
    }
    if (std::string why; !IsReadable(file, MaxPictureBytes, why)) {
        _log->Warning("asset refused: " + file.string() + ": " + why);
        return std::nullopt;
    }
    std::vector<std::byte> bytes;
    if (!TryReadFile(file, bytes)) {
        _log->Warning("asset unreadable: " + file.string());
        return std::nullopt;
    }
    auto pixels = std::make_shared<ImageRgba8>();
    std::string error;
    if (!PictureCodec::TryDecode(bytes, *pixels, error)) {
        _log->Warning("picture unreadable: " + file.string() + ": " + error);
        return std::nullopt;
    }
    Picture picture{std::string(path), pixels->width, pixels->height, std::move(pixels)};
    _pictures.emplace(picture.name, picture);
    return picture;
}

void AssetLoader::Release(const Picture& picture) {
    std::erase_if(_pictures, [&](const auto& entry) { return entry.second.pixels == picture.pixels; });
}

std::optional<AudioClip> AssetLoader::LoadAudioClip(std::string_view path) {
    if (!CheckPath(path)) {
        return std::nullopt;
    }
    if (const auto cached = _clips.find(path); cached != _clips.end()) {
        return cached->second;
    }
    const std::filesystem::path file = FindFile(path, AudioExtensions);
    if (file.empty()) {
        return std::nullopt;
    }
    AudioClip clip;
    std::string error;
    if (!IsReadable(file, MaxAudioBytes, error)) {
        _log->Warning("asset refused: " + file.string() + ": " + error);
        return std::nullopt;
    }
    if (!AudioClip::TryLoad(file.string(), clip, error)) {
        _log->Warning("audio clip unreadable: " + error);
        return std::nullopt;
    }
    _clips.emplace(std::string(path), clip);
    return clip;
}

void AssetLoader::Release(const AudioClip& clip) {
    std::erase_if(_clips, [&](const auto& entry) { return entry.second == clip; });
}

std::optional<AudioClip> AssetLoader::LoadAudioClip(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    if (!IsSafeAssetName(name)) {
        path.append(name);
        _log->Warning("asset name rejected, it must be one name inside its folder: \"" +
                      Core::Text::EscapeControlCharacters(path) + "\"");
        return std::nullopt;
    }
    path.append(name);
    return LoadAudioClip(path);
}

} // namespace Quietwick::Engine
