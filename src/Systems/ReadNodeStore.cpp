#include "Systems/ReadNodeStore.h"

#include "Base/JsonDocument.h"
#include "Engine/Storage/FileOperations.h"

#include <nlohmann/json.hpp>

namespace Quietwick::Systems {

namespace Files = Engine::Files;

ReadNodeStore::ReadNodeStore(std::string directory, std::shared_ptr<Engine::IFileSystem> fileSystem)
    : _directory(std::move(directory)), _fileSystem(std::move(fileSystem)) {
    const std::string path = _directory + "/" + FileName;
    if (!Files::Exists(*_fileSystem, path))
        return;
    std::string text;
    Core::JsonDocument document;
    // A file that does not read is kept aside by the first write, never written over.
    _keepAside = true;
    if (!Files::TryReadFile(*_fileSystem, path, MaxFileBytes, text, _loadError) ||
        !Core::JsonDocument::TryParse(text, document, _loadError))
        return;
    const Core::JsonValue nodes =
        document.Root().IsObject() ? document.Root().Object().Find("nodes") : Core::JsonValue();
    if (!nodes.IsArray()) {
        _loadError = path + ": no \"nodes\" list";
        return;
    }
    _keepAside = false;
    for (const Core::JsonValue id : nodes.Array()) {
        if (id.IsString())
            _read.emplace(id.String());
    }
}

void ReadNodeStore::MarkRead(std::string_view nodeId) {
    if (nodeId.empty() || IsRead(nodeId))
        return;
    _read.emplace(nodeId);
    _dirty = true;
}

bool ReadNodeStore::TryFlush(std::string& error) {
    error.clear();
    if (!_dirty)
        return true;
    nlohmann::json document{{"version", 1}, {"nodes", nlohmann::json::array()}};
    for (const std::string& id : _read)
        document["nodes"].push_back(id);
    const std::string path = _directory + "/" + FileName;
    if (_keepAside && Files::IsFile(*_fileSystem, path)) {
        std::string kept;
        if (!Files::TryMoveAside(*_fileSystem, path, kept, error))
            return false;
    }
    _keepAside = false;
    if (!Files::TryCreateDirectories(*_fileSystem, _directory, error) ||
        !Files::TryWriteFileAtomically(*_fileSystem, path, path + ".tmp", document.dump(), error))
        return false;
    _dirty = false;
    return true;
}

} // namespace Quietwick::Systems
