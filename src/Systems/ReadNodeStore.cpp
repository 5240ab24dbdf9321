/*
 * Loads a set of ids from a JSON file at construction, collects new ones in memory and writes the
 * whole set back on a flush. Marking an id writes nothing by itself, so the owner has to flush.
 * Between these steps _dirty tells whether there is anything new to write, and _keepAside whether
 * the old file must be moved away first.
 */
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
    // A file that does not read is kept aside by the first write, never written over.
    _keepAside = true;
    auto read = [&]() -> Base::Result<Base::JsonDocument> {
        QW_TRY_ASSIGN(const std::string text, Files::ReadFile(*_fileSystem, path, MaxFileBytes));
        return Base::JsonDocument::Parse(text);
    }();
    if (!read) {
        _loadError = std::move(read).Error().message;
        return;
    }
    const Base::JsonDocument& document = *read;
    const Base::JsonValue nodes =
        document.Root().IsObject() ? document.Root().Object().Find("nodes") : Base::JsonValue();
    if (!nodes.IsArray()) {
        _loadError = path + ": no \"nodes\" list";
        return;
    }
    // Reached only with a list in hand; both failures above return with the flag still raised.
    _keepAside = false;
    for (const Base::JsonValue id : nodes.Array()) {
        // Other entries are passed over and will be gone from the next file written.
        if (id.IsString())
            _read.emplace(id.String());
    }
}

void ReadNodeStore::MarkRead(std::string_view nodeId) {
    // A known id leaves _dirty alone, so showing a line again causes no write.
    if (nodeId.empty() || IsRead(nodeId))
        return;
    _read.emplace(nodeId);
    _dirty = true;
}

bool ReadNodeStore::TryFlush(std::string& error) {
    error.clear();
    return Base::TryUnpack(Flush(), error);
}

Base::Result<void> ReadNodeStore::Flush() {
    if (!_dirty)
        return {};
    nlohmann::json document{{"version", 1}, {"nodes", nlohmann::json::array()}};
    for (const std::string& id : _read)
        document["nodes"].push_back(id);
    const std::string path = _directory + "/" + FileName;
    if (_keepAside && Files::IsFile(*_fileSystem, path))
        QW_TRY(Files::MoveAside(*_fileSystem, path));
    // Lowered before the write, so a retry after a failed write does not move a file aside again.
    _keepAside = false;
    QW_TRY(Files::CreateDirectories(*_fileSystem, _directory));
    QW_TRY(Files::WriteFileAtomically(*_fileSystem, path, path + ".tmp", document.dump()));
    _dirty = false;
    return {};
}

} // namespace Quietwick::Systems
