#pragma once

#include <string>
#include <string_view>

namespace Quietwick::Engine {

// The platform's key-value preferences store. Reads of an absent key (or of a key
// stored with the other type) return the caller's default. Writes stay in memory
// until Flush().
class IPreferences {
public:
    virtual ~IPreferences() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Writes the whole store durably. Returns false (and keeps the values in memory)
    // when the storage refuses the write.
    virtual bool Flush() = 0;
};

} // namespace Quietwick::Engine
