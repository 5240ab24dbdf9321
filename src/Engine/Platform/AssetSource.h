#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

// Where the game's assets come from: folders on the desktop, a bundle in memory or fetched
// files in a browser. Paths are relative with '/' separators and already confined by the
// caller (AssetLoader); a source reads them as given, extension included.
class IAssetSource {
public:
    virtual ~IAssetSource() = default;

    // Where the asset at path is, for messages (a file path, a URL); none when missing.
    virtual std::optional<std::string> Locate(std::string_view path) const = 0;
    // The asset's bytes; false when it is missing, cannot be read, or holds more than
    // maxBytes (then it is not read at all).
    virtual bool TryRead(std::string_view path, std::size_t maxBytes,
                         std::vector<std::byte>& bytes) const = 0;
    // The names of the assets directly inside folder, sorted and without repeats; empty for
    // a missing folder.
    virtual std::vector<std::string> List(std::string_view folder) const = 0;
};

} // namespace Quietwick::Engine
