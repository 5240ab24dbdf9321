#pragma once

#include "Engine/Platform/FileExchange.h"
#include "Engine/Platform/Storage.h"

#include <optional>
#include <string>

namespace Quietwick::Engine {

// The desktop's file exchange: an offered file is written, atomically, into the data
// directory's "exports" folder under its name (a later export of that name replaces it);
// a request reads the file named at start (--import) or else the export of defaultName in
// that folder. Both answer at once.
class FolderFileExchange final : public IFileExchange {
public:
    static constexpr const char* FolderName = "exports";

    FolderFileExchange(IStorage& storage, std::string defaultName, std::optional<std::string> importPath)
        : _storage(storage), _defaultName(std::move(defaultName)), _importPath(std::move(importPath)) {}

    void Offer(std::string_view name, std::string_view contents,
               std::function<void(FileExchangeResult)> done) override;
    void Request(std::size_t maxBytes, std::function<void(FileExchangeResult)> done) override;

private:
    IStorage& _storage;
    std::string _defaultName;
    std::optional<std::string> _importPath;
};

} // namespace Quietwick::Engine
