/*
 * Turns asset paths into cached text, pictures and audio clips. Each load takes the same route:
 * CheckPath refuses unsafe paths, the cache is asked, Find settles the extension, TryRead fetches
 * the bytes under a size limit, and the result is stored under the path as the caller wrote it.
 * Failures are not stored, so the next call searches again. Since the key is the requested
 * spelling, "a" and "a.png" become two entries even when they lead to the same file.
 */
#include "Engine/Assets/AssetLoader.h"

#include "Base/Text.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Log/Logger.h"
#include "Engine/Platform/AssetSource.h"

#include <algorithm>

namespace Quietwick::Engine {

namespace {

// The order is the priority: Find tries these from left to right, so "intro" gives intro.json when
// intro.txt exists as well.
const std::vector<std::string> TextExtensions{".json", ".txt"};
const std::vector<std::string> PictureExtensions{".png", ".jpg", ".jpeg"};
const std::vector<std::string> AudioExtensions{".wav", ".ogg"};

// The extension of the path's last segment, lower-cased; "" without one.
std::string LowerExtension(std::string_view path) {
    const std::string_view file = path.substr(path.find_last_of('/') + 1);
    const auto dot = file.find_last_of('.');
    // A dot at the start belongs to the name: ".json" yields "", while "Faces/Anna.PNG" yields
    // ".png".
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    std::string extension(file.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

} // namespace

AssetLoader::AssetLoader(IAssetSource& source, Logger& log) : _source(&source), _log(&log) {}

bool AssetLoader::IsSafeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : path) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as a control
        // character; as unsigned it is accepted.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\' || c == ':') {
            return false;
        }
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // For the last segment slash is npos, and substr cuts the oversized count at the end.
        // "a//b" and "a/" both produce an empty segment and are refused.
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
    // Escaped because a path refused for its control characters could otherwise break up the log
    // line.
    _log->Warning("asset path rejected, it must stay inside the asset folders: \"" +
                  Base::Text::EscapeControlCharacters(path) + "\"");
    return false;
}

std::optional<std::pair<std::string, std::string>>
AssetLoader::Find(std::string_view path, const std::vector<std::string>& extensions) const {
    const bool hasKnownExtension =
        std::find(extensions.begin(), extensions.end(), LowerExtension(path)) != extensions.end();
    // Appended extensions come first and the path as written last: "face.png" tries face.png.png,
    // face.png.jpg and face.png.jpeg before face.png. A dot inside a name therefore does no harm:
    // "anna.v2" still finds anna.v2.png.
    for (const auto& extension : extensions) {
        std::string candidate(path);
        candidate += extension;
        if (auto location = _source->Locate(candidate)) {
            return std::pair{std::move(candidate), std::move(*location)};
        }
    }
    // A path with a foreign extension is not looked up as written, so LoadText does not open
    // "notes.md" itself.
    if (hasKnownExtension) {
        if (auto location = _source->Locate(path)) {
            return std::pair{std::string(path), std::move(*location)};
        }
    }
    return std::nullopt;
}

bool AssetLoader::TryRead(const std::pair<std::string, std::string>& found, std::size_t maxBytes,
                          std::vector<std::byte>& bytes) {
    if (_source->TryRead(found.first, maxBytes, bytes)) {
        return true;
    }
    _log->Warning("asset unreadable or larger than " + std::to_string(maxBytes) + " bytes: " + found.second);
    return false;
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
        // The cast from void is valid because only TextAsset objects are stored under Kind::Text;
        // another stored type needs its own Kind.
        return std::static_pointer_cast<const TextAsset>(cached);
    }
    const auto file = Find(path, TextExtensions);
    std::vector<std::byte> bytes;
    if (!file || !TryRead(*file, MaxTextBytes, bytes)) {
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
    const auto file = Find(path, PictureExtensions);
    std::vector<std::byte> bytes;
    if (!file || !TryRead(*file, MaxPictureBytes, bytes)) {
        return std::nullopt;
    }
    auto decoded = PictureCodec::Decode(bytes);
    if (!decoded) {
        _log->Warning("picture unreadable: " + file->second + ": " + decoded.Message());
        return std::nullopt;
    }
    auto pixels = std::make_shared<ImageRgba8>(std::move(decoded).Value());
    // Braced initialisers are evaluated left to right, so width and height are read before pixels
    // is moved from. Keep the move last.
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
    const auto file = Find(path, AudioExtensions);
    std::vector<std::byte> bytes;
    if (!file || !TryRead(*file, MaxAudioBytes, bytes)) {
        return std::nullopt;
    }
    auto clip = AudioClip::Decode(bytes, file->second);
    if (!clip) {
        _log->Warning("audio clip unreadable: " + clip.Message());
        return std::nullopt;
    }
    // The cache takes its copy before the result is moved out; the other way round it would store
    // a moved-from clip.
    _clips.emplace(std::string(path), *clip);
    return std::move(clip).Value();
}

void AssetLoader::Release(const AudioClip& clip) {
    std::erase_if(_clips, [&](const auto& entry) { return entry.second == clip; });
}

std::optional<AudioClip> AssetLoader::LoadAudioClip(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    // The name is checked before joining, since "voice" and "a/b" would make "voice/a/b", which
    // passes as a path. The folder part is checked with the whole path in the last call.
    if (!IsSafeAssetName(name)) {
        path.append(name);
        _log->Warning("asset name rejected, it must be one name inside its folder: \"" +
                      Base::Text::EscapeControlCharacters(path) + "\"");
        return std::nullopt;
    }
    path.append(name);
    return LoadAudioClip(path);
}

std::vector<std::string> AssetLoader::List(std::string_view folder) {
    // CheckPath would refuse the empty segment after a trailing slash, so "night/" is listed as
    // "night". A lone "/" shrinks to an empty path and is refused.
    while (folder.ends_with('/')) {
        folder.remove_suffix(1);
    }
    if (!CheckPath(folder)) {
        return {};
    }
    return _source->List(folder);
}

} // namespace Quietwick::Engine
