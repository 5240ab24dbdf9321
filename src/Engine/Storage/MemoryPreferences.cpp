/*
 * Keeps one typed value for a key, so setting a float over an int replaces both value and type.
 * Reads look only at the live map, never at the copy Flush takes. Setting an equal value still
 * counts as a write, while deleting an absent key does not.
 */
#include "Engine/Storage/MemoryPreferences.h"

namespace Quietwick::Engine {

bool MemoryPreferences::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

int MemoryPreferences::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _values.find(key);
    // A stored value of the other type is not converted: after SetFloat with 1.0f, GetInt gives
    // the default although HasKey is true.
    if (it == _values.end() || !std::holds_alternative<int>(it->second)) {
        return defaultValue;
    }
    return std::get<int>(it->second);
}

float MemoryPreferences::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !std::holds_alternative<float>(it->second)) {
        return defaultValue;
    }
    return std::get<float>(it->second);
}

void MemoryPreferences::SetInt(std::string_view key, int value) {
    _values.insert_or_assign(std::string(key), Value{value});
    ++_writes;
}

void MemoryPreferences::SetFloat(std::string_view key, float value) {
    _values.insert_or_assign(std::string(key), Value{value});
    ++_writes;
}

void MemoryPreferences::Set(std::string_view key, Value value) {
    _values.insert_or_assign(std::string(key), value);
    ++_writes;
}

void MemoryPreferences::DeleteKey(std::string_view key) {
    if (const auto it = _values.find(key); it != _values.end()) {
        _values.erase(it);
        ++_writes;
    }
}

bool MemoryPreferences::Flush() {
    // A refused attempt is counted too, and leaves the earlier stored copy as it was.
    ++_flushes;
    if (_flushFails) {
        return false;
    }
    _stored = _values;
    return true;
}

} // namespace Quietwick::Engine
