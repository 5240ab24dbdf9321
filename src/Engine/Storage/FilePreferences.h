#pragma once

#include "Engine/Log/Logger.h"
#include "Engine/Platform/FileSystem.h"
#include "Engine/Platform/Preferences.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Quietwick::Engine {

// The preferences store as one JSON file in the data directory. The file is read once
// on construction; a missing file is an empty store, and so is a damaged one, which the
// next Flush replaces. Flush writes the whole store atomically and durably, over a regular
// file or nothing (a directory or link at the path makes it fail), and logs a failure,
// once for each new reason, when a log is set.
class FilePreferences final : public IPreferences {
public:
    static constexpr const char* FileName = "preferences.json";

    // path: the store's file; its directory is created by Flush when missing.
    explicit FilePreferences(std::string path);
    FilePreferences(std::string path, std::shared_ptr<IFileSystem> fileSystem);

    // The data directory joined with "preferences.json"; none without a data directory.
    static std::optional<std::string> DefaultPath();

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void DeleteKey(std::string_view key) override;
    bool Flush() override;

    // Where failed flushes are reported; the log must outlive the store or be reset.
    void SetLog(Logger* log) { _log = log; }

    // The file's text: {"ints": {...}, "floats": {...}}. Replaces the values with the
    // entries of text, dropping entries of the wrong shape one by one; false with an error
    // when text holds no such object, which leaves the store empty.
    bool TryReadText(std::string_view text, std::string& error);
    // The text Flush writes.
    std::string Serialize() const;

    const std::string& Path() const { return _path; }
    // Why the file could not be read on construction or the last Flush failed; empty otherwise.
    const std::string& LastError() const { return _lastError; }

private:
    using Value = std::variant<int, float>;

    void ReadFile();

    std::string _path;
    std::shared_ptr<IFileSystem> _fileSystem;
    std::map<std::string, Value, std::less<>> _values;
    std::string _lastError;
    Logger* _log{nullptr};
    std::string _lastLoggedError; // the reason of the last failed flush logged, until one succeeds
};

} // namespace Quietwick::Engine
