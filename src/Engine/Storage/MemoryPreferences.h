#pragma once

#include "Engine/Platform/Preferences.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Quietwick::Engine {

// A preferences store in memory: where a platform keeps nothing on disk, and the one every
// test uses. Flush copies the values to the "stored" ones, so a test can tell a
// written-and-flushed value from one only set; SetFlushFails makes Flush refuse.
class MemoryPreferences final : public IPreferences {
public:
    using Value = std::variant<int, float>;
    using Values = std::map<std::string, Value, std::less<>>;

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void DeleteKey(std::string_view key) override;
    bool Flush() override;
    // SetInt or SetFloat by the value's type.
    void Set(std::string_view key, Value value);

    void SetFlushFails(bool fails) { _flushFails = fails; }
    int FlushCount() const { return _flushes; }
    int WriteCount() const { return _writes; }
    // The values now, and as of the last successful Flush.
    const Values& Current() const { return _values; }
    const Values& Stored() const { return _stored; }
    bool IsStored(std::string_view key) const { return _stored.find(key) != _stored.end(); }

private:
    Values _values;
    Values _stored;
    bool _flushFails{false};
    int _flushes{0};
    int _writes{0};
};

} // namespace Quietwick::Engine
