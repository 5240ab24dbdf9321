#pragma once

#include "Base/Result.h"
#include "Engine/Platform/FileSystem.h"
#include "Engine/Platform/Preferences.h"
#include "Engine/Platform/Storage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Quietwick::Engine {

// The preferences store as one JSON file in the data directory. The file is read once
// on construction; a missing file is an empty store, and so is a damaged one, which the
// next Flush replaces. Flush writes the whole store atomically and durably, over a regular
// file or nothing (a directory or link at the path makes it fail), and reports a failure,
// once for each new reason, to whoever asked.
class FilePreferences final : public IPreferences {
public:
    static constexpr const char* FileName = "preferences.json";

    // path: the store's file, reached through fileSystem; its directory is created by Flush
    // when missing.
    FilePreferences(std::string path, std::shared_ptr<IFileSystem> fileSystem);

    // The storage's data directory joined with "preferences.json"; none without one.
    static std::optional<std::string> PathIn(const IStorage& storage);

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void DeleteKey(std::string_view key) override;
    bool Flush() override;

    // Called with the reason when a flush fails for a reason not reported since the last
    // flush that succeeded (the game logs it).
    void OnFlushFailure(std::function<void(const std::string& error)> report) { _report = std::move(report); }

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
    Base::Result<void> ReadText(std::string_view text);
    // Moves an unreadable file aside first, then writes the values.
    Base::Result<void> Write();

    std::string _path;
    std::shared_ptr<IFileSystem> _fileSystem;
    std::map<std::string, Value, std::less<>> _values;
    std::string _lastError;
    bool _keepAside{false}; // the file on disk did not read: moved aside before the first flush
    std::function<void(const std::string&)> _report;
    std::string _lastReported; // the reason of the last failed flush reported, until one succeeds
};

} // namespace Quietwick::Engine
