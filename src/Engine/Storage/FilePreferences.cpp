#include "Engine/Storage/FilePreferences.h"

#include "Base/JsonDocument.h"
#include "Engine/Storage/FileOperations.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace Quietwick::Engine {

namespace {

// Far beyond any real store; a bigger file is treated as damaged rather than read.
constexpr std::size_t MaxFileBytes = 1 << 20;

// JSON has no non-finite numbers, so they are written as these names.
constexpr const char* NaNName = "NaN";
constexpr const char* InfinityName = "Infinity";
constexpr const char* NegativeInfinityName = "-Infinity";

nlohmann::ordered_json FloatToJson(float value) {
    if (std::isnan(value))
        return NaNName;
    if (std::isinf(value))
        return value > 0 ? InfinityName : NegativeInfinityName;
    // float -> double is exact, and the writer prints the shortest text that reads back
    // as the same double, so the float round-trips bit for bit.
    return static_cast<double>(value);
}

std::optional<float> FloatFromJson(const Base::JsonValue& value) {
    if (value.IsNumber())
        return static_cast<float>(value.Number());
    if (value.IsString()) {
        const std::string_view name = value.String();
        if (name == NaNName)
            return std::numeric_limits<float>::quiet_NaN();
        if (name == InfinityName)
            return std::numeric_limits<float>::infinity();
        if (name == NegativeInfinityName)
            return -std::numeric_limits<float>::infinity();
    }
    return std::nullopt;
}

std::optional<int> IntFromJson(const Base::JsonValue& value) {
    std::int32_t number = 0;
    if (Base::ReadJsonInt32(value, number) == Base::JsonInt32::Read)
        return number;
    return std::nullopt;
}

} // namespace

FilePreferences::FilePreferences(std::string path, std::shared_ptr<IFileSystem> fileSystem)
    : _path(std::move(path)), _fileSystem(std::move(fileSystem)) {
    ReadFile();
}

std::optional<std::string> FilePreferences::PathIn(const IStorage& storage) {
    auto directory = storage.DataDirectory();
    if (!directory)
        return std::nullopt;
    return *directory + "/" + FileName;
}

void FilePreferences::ReadFile() {
    if (!Files::Exists(*_fileSystem, _path))
        return;
    // A file that does not read is kept aside by the first flush, never written over.
    auto read = [&]() -> Base::Result<void> {
        QW_TRY_ASSIGN(const std::string text, Files::ReadFile(*_fileSystem, _path, MaxFileBytes));
        return ReadText(text);
    }();
    _keepAside = !Base::TryUnpack(std::move(read), _lastError);
}

bool FilePreferences::TryReadText(std::string_view text, std::string& error) {
    error.clear();
    return Base::TryUnpack(ReadText(text), error);
}

Base::Result<void> FilePreferences::ReadText(std::string_view text) {
    _values.clear();
    QW_TRY_ASSIGN(const Base::JsonDocument document, Base::JsonDocument::Parse(text));
    if (!document.Root().IsObject())
        return Base::Error{"preferences file does not hold a JSON object"};
    // Entries of the wrong shape are dropped one by one; the rest of the store survives.
    // Of a key written twice only the last value counts, even when it is the one dropped.
    const Base::JsonObject root = document.Root().Object();
    if (const Base::JsonValue ints = root.Find("ints"); ints.IsObject()) {
        for (const auto& [key, value] : ints.Object().DistinctMembers()) {
            if (auto number = IntFromJson(value))
                _values.insert_or_assign(std::string(key), *number);
        }
    }
    if (const Base::JsonValue floats = root.Find("floats"); floats.IsObject()) {
        for (const auto& [key, value] : floats.Object().DistinctMembers()) {
            if (auto number = FloatFromJson(value))
                _values.insert_or_assign(std::string(key), *number);
        }
    }
    return {};
}

bool FilePreferences::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

// The stored type has to match: a key set with SetFloat gives defaultValue here, although HasKey
// reports it as present. No conversion between int and float takes place.
int FilePreferences::GetInt(std::string_view key, int defaultValue) const {
    auto found = _values.find(key);
    if (found == _values.end())
        return defaultValue;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : defaultValue;
}

float FilePreferences::GetFloat(std::string_view key, float defaultValue) const {
    auto found = _values.find(key);
    if (found == _values.end())
        return defaultValue;
    const float* value = std::get_if<float>(&found->second);
    return value ? *value : defaultValue;
}

// Replaces whatever the key held, including a float, so a key has one type at a time and Serialize
// writes it to one section.
void FilePreferences::SetInt(std::string_view key, int value) {
    _values.insert_or_assign(std::string(key), value);
}

void FilePreferences::SetFloat(std::string_view key, float value) {
    _values.insert_or_assign(std::string(key), value);
}

void FilePreferences::DeleteKey(std::string_view key) {
    if (auto found = _values.find(key); found != _values.end())
        _values.erase(found);
}

// Sorts the map's entries into the two sections by the type they hold. Both sections are written
// even when empty.
std::string FilePreferences::Serialize() const {
    nlohmann::ordered_json ints = nlohmann::ordered_json::object();
    nlohmann::ordered_json floats = nlohmann::ordered_json::object();
    for (const auto& [key, value] : _values) {
        if (const int* number = std::get_if<int>(&value))
            ints[key] = *number;
        else
            floats[key] = FloatToJson(std::get<float>(value));
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["ints"] = std::move(ints);
    document["floats"] = std::move(floats);
    // Keys are whatever callers pass; invalid UTF-8 in one must not make the store unwritable.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

Base::Result<void> FilePreferences::Write() {
    if (_keepAside && Files::IsFile(*_fileSystem, _path))
        QW_TRY(Files::MoveAside(*_fileSystem, _path));
    _keepAside = false;
    QW_TRY(Files::CreateDirectories(*_fileSystem, Files::ParentDirectory(_path)));
    return Files::WriteFileAtomically(*_fileSystem, _path, _path + ".tmp", Serialize());
}

bool FilePreferences::Flush() {
    if (auto written = Write(); !written) {
        const std::string& error = written.Message();
        if (_report && error != _lastReported)
            _report(error);
        _lastReported = error;
        _lastError = error;
        return false;
    }
    _lastError.clear();
    _lastReported.clear();
    return true;
}

} // namespace Quietwick::Engine
