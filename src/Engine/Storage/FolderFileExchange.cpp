/*
 * Turns an export or import into one whole-file operation on the storage's file system and hands
 * the outcome to a callback. Both methods settle on a path, do the file work, then call done once
 * on whichever branch they leave by, before returning. A failure carries its message, plus the
 * path once one is known.
 */
#include "Engine/Storage/FolderFileExchange.h"

#include "Engine/Storage/FileOperations.h"

#include <cerrno>

namespace Quietwick::Engine {

namespace {

// Leaves outcome at its default; only the success paths set Done.
FileExchangeResult Failed(std::string where, std::string error) {
    FileExchangeResult result;
    result.where = std::move(where);
    result.error = std::move(error);
    return result;
}

} // namespace

void FolderFileExchange::Offer(std::string_view name, std::string_view contents,
                               std::function<void(FileExchangeResult)> done) {
    const auto dataDirectory = _storage.DataDirectory();
    if (!dataDirectory) {
        done(Failed({}, "没有可写入的数据文件夹。"));
        return;
    }
    const std::string folder = *dataDirectory + "/" + FolderName;
    const std::string path = folder + "/" + std::string(name);
    auto fileSystem = _storage.FileSystem();
    auto written = Files::CreateDirectories(*fileSystem, folder);
    // Skipped when the folder could not be made, so written still holds that first error for the
    // message.
    if (written)
        written = Files::WriteUserFileAtomically(*fileSystem, path, contents);
    if (!written) {
        done(Failed(path, "文件没能写入：" + written.Message()));
        return;
    }
    FileExchangeResult result;
    result.outcome = FileExchangeResult::Outcome::Done;
    result.where = path;
    done(std::move(result));
}

void FolderFileExchange::Request(std::size_t maxBytes, std::function<void(FileExchangeResult)> done) {
    const auto dataDirectory = _storage.DataDirectory();
    // An import path suffices without a data directory, which is dereferenced below only when
    // there is no import path.
    if (!_importPath && !dataDirectory) {
        done(Failed({}, "没有可读取的数据文件夹。"));
        return;
    }
    const std::string path =
        _importPath ? *_importPath : *dataDirectory + "/" + FolderName + "/" + _defaultName;
    auto fileSystem = _storage.FileSystem();
    FileExchangeResult result;
    result.where = path;
    if (!Files::Exists(*fileSystem, path)) {
        done(Failed(path, "找不到要导入的文件。"));
        return;
    }
    auto read = Files::ReadFile(*fileSystem, path, maxBytes);
    if (!read) {
        // ReadFile gives EFBIG for a file longer than maxBytes, which gets its own message without
        // the system's text.
        done(Failed(path, read.Error().code == EFBIG ? "文件太大，不是本游戏的存档。"
                                                     : "文件没能读取：" + read.Message()));
        return;
    }
    result.contents = std::move(read).Value();
    result.outcome = FileExchangeResult::Outcome::Done;
    done(std::move(result));
}

} // namespace Quietwick::Engine
