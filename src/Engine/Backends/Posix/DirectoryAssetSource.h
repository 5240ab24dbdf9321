#pragma once

#include "Engine/Platform/AssetSource.h"

#include <filesystem>
#include <vector>

namespace Quietwick::Engine {

// Assets as files under a list of folders, searched in order: the first folder holding a
// file at the path wins, and a folder's listing is the union over all of them.
class DirectoryAssetSource final : public IAssetSource {
public:
    DirectoryAssetSource() = default;
    explicit DirectoryAssetSource(std::vector<std::filesystem::path> roots) : _roots(std::move(roots)) {}

    const std::vector<std::filesystem::path>& Roots() const { return _roots; }
    void SetRoots(std::vector<std::filesystem::path> roots) { _roots = std::move(roots); }

    std::optional<std::string> Locate(std::string_view path) const override;
    bool TryRead(std::string_view path, std::size_t maxBytes, std::vector<std::byte>& bytes) const override;
    std::vector<std::string> List(std::string_view folder) const override;

private:
    std::vector<std::filesystem::path> _roots;
};

} // namespace Quietwick::Engine
