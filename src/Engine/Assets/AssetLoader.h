#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Graphics/Picture.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quietwick::Engine {

class IAssetSource;
class Logger;

struct TextAsset {
    std::string name; // the asset path it was loaded by
    std::string text;
};

// Loads assets by path from the platform's asset source (on the desktop a list of folders,
// searched in order, the first file found wins) and decodes them from their bytes. A path
// is relative with '/' separators and may leave out the extension: text tries
// .json and .txt, pictures .png, .jpg and .jpeg (decoded to RGBA), audio clips .wav and .ogg (WAV or Ogg
// Vorbis, mixed to mono). A loaded asset stays cached (the same object comes back) until Release.
//
// Paths stay inside the roots: a path with "..", a backslash, a NUL or another control
// character, a ':' (drive letters, URLs), a leading '/', or an empty or "." segment loads
// nothing and logs a warning. Names made from content go through the (folder, name)
// overloads, where the name must also be a single segment without '/'. A missing file
// returns nullptr without a log line: the caller knows what the asset was for.
class AssetLoader {
public:
    // Larger assets are refused unread (a night file is tens of kilobytes, a portrait or a
    // voice line a few hundred), so a wrong file cannot fill the memory.
    static constexpr std::size_t MaxTextBytes = std::size_t{8} << 20;
    static constexpr std::size_t MaxPictureBytes = std::size_t{32} << 20;
    static constexpr std::size_t MaxAudioBytes = std::size_t{64} << 20;

    // Both must outlive the loader.
    AssetLoader(IAssetSource& source, Logger& log);

    std::shared_ptr<const TextAsset> LoadText(std::string_view path);
    // The decoded picture, or none when it is missing, refused or undecodable.
    std::optional<Picture> LoadPicture(std::string_view path);
    // The clip, or none when it is missing, refused or unreadable.
    std::optional<AudioClip> LoadAudioClip(std::string_view path);
    std::optional<AudioClip> LoadAudioClip(std::string_view folder, std::string_view name);
    // The names of the assets directly inside folder (extensions included), sorted; empty
    // for a missing or refused folder.
    std::vector<std::string> List(std::string_view folder);

    // Drops the asset from the cache; holders keep their copy alive until they let go.
    void Release(const std::shared_ptr<const TextAsset>& asset) { ReleaseAsset(asset.get()); }
    void Release(const Picture& picture);
    void Release(const AudioClip& clip);
    std::size_t LoadedCount() const { return _cache.size() + _clips.size() + _pictures.size(); }

    // The confinement rules above, for a whole path and for one content-made name.
    static bool IsSafeAssetPath(std::string_view path);
    static bool IsSafeAssetName(std::string_view name);

private:
    enum class Kind { Text };
    bool CheckPath(std::string_view path);
    // The path the source holds for path and the extensions it may leave out, with where it
    // is; none when missing.
    std::optional<std::pair<std::string, std::string>> Find(std::string_view path,
                                                            const std::vector<std::string>& extensions) const;
    bool TryRead(const std::pair<std::string, std::string>& found, std::size_t maxBytes,
                 std::vector<std::byte>& bytes);
    std::shared_ptr<const void> Cached(Kind kind, std::string_view path) const;
    void ReleaseAsset(const void* asset);

    IAssetSource* _source;
    Logger* _log;
    std::map<std::pair<Kind, std::string>, std::shared_ptr<const void>> _cache;
    std::map<std::string, AudioClip, std::less<>> _clips;
    std::map<std::string, Picture, std::less<>> _pictures;
};

} // namespace Quietwick::Engine
