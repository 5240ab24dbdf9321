#pragma once

#include "Engine/AudioClip.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quietwick::Engine {

class Logger;

struct TextAsset {
    std::string name; // the asset path it was loaded by
    std::string text;
};

// A picture as stored; decoding the pixels is the renderer's business. width and height
// are read from a PNG header and stay 0 for other formats.
struct Picture {
    std::string name;
    int width{0};
    int height{0};
    std::vector<std::byte> encoded;
};

// Turns a file's bytes into a clip; false with an error text when it cannot.
using AudioDecoder =
    std::function<bool(std::span<const std::byte> bytes, AudioClip& clip, std::string& error)>;

// Loads assets by path from a list of asset roots (searched in order, the first file found
// wins). A path is relative with '/' separators and may leave out the extension: text tries
// .json and .txt, pictures .png, .jpg and .jpeg, audio the registered decoders (.wav built
// in). A loaded asset stays cached (the same object comes back) until Release.
//
// Paths stay inside the roots: a path with "..", a backslash, a NUL or another control
// character, a ':' (drive letters, URLs), a leading '/', or an empty or "." segment loads
// nothing and logs a warning. Names made from content go through the (folder, name)
// overloads, where the name must also be a single segment without '/'. A missing file
// returns nullptr without a log line: the caller knows what the asset was for.
class AssetLoader {
public:
    AssetLoader(std::vector<std::filesystem::path> roots, Logger& log);

    const std::vector<std::filesystem::path>& Roots() const { return _roots; }
    void AddRoot(std::filesystem::path root) { _roots.push_back(std::move(root)); }
    // extension with its dot, lower case: ".ogg". Replaces a decoder for the same extension.
    void RegisterAudioDecoder(std::string extension, AudioDecoder decoder);

    std::shared_ptr<const TextAsset> LoadText(std::string_view path);
    std::shared_ptr<const Picture> LoadPicture(std::string_view path);
    std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);
    std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view folder, std::string_view name);

    // Drops the asset from the cache; holders keep their copy alive until they let go.
    void Release(const std::shared_ptr<const TextAsset>& asset) { ReleaseAsset(asset.get()); }
    void Release(const std::shared_ptr<const Picture>& asset) { ReleaseAsset(asset.get()); }
    void Release(const std::shared_ptr<const AudioClip>& asset) { ReleaseAsset(asset.get()); }
    std::size_t LoadedCount() const { return _cache.size(); }

    // The confinement rules above, for a whole path and for one content-made name.
    static bool IsSafeAssetPath(std::string_view path);
    static bool IsSafeAssetName(std::string_view name);

    // The built-in decoder: RIFF WAVE, PCM 8/16/24/32-bit or 32-bit float, mixed to mono.
    static bool TryDecodeWav(std::span<const std::byte> bytes, AudioClip& clip, std::string& error);

private:
    enum class Kind { Text, Picture, Audio };
    bool CheckPath(std::string_view path);
    std::filesystem::path FindFile(std::string_view path, const std::vector<std::string>& extensions) const;
    std::shared_ptr<const void> Cached(Kind kind, std::string_view path) const;
    void ReleaseAsset(const void* asset);

    std::vector<std::filesystem::path> _roots;
    Logger* _log;
    std::vector<std::pair<std::string, AudioDecoder>> _audioDecoders;
    std::map<std::pair<Kind, std::string>, std::shared_ptr<const void>> _cache;
};

} // namespace Quietwick::Engine
