#include "Engine/Backends/Headless/HeadlessPlatform.h"

namespace Quietwick::Engine::Headless {

void HeadlessDevice::SetScreen(int width, int height) {
    SetScreen(width, height, RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
}

void HeadlessDevice::SetScreen(int width, int height, RectF safeArea) {
    _width = width;
    _height = height;
    _safeArea = safeArea;
}

bool HeadlessPreferences::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

int HeadlessPreferences::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !std::holds_alternative<int>(it->second)) {
        return defaultValue;
    }
    return std::get<int>(it->second);
}

float HeadlessPreferences::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = _values.find(key);
    if (it == _values.end() || !std::holds_alternative<float>(it->second)) {
        return defaultValue;
    }
    return std::get<float>(it->second);
}

void HeadlessPreferences::SetInt(std::string_view key, int value) {
    _values.insert_or_assign(std::string(key), Value{value});
    ++_writes;
}

void HeadlessPreferences::SetFloat(std::string_view key, float value) {
    _values.insert_or_assign(std::string(key), Value{value});
    ++_writes;
}

void HeadlessPreferences::DeleteKey(std::string_view key) {
    if (const auto it = _values.find(key); it != _values.end()) {
        _values.erase(it);
        ++_writes;
    }
}

bool HeadlessPreferences::Flush() {
    ++_flushes;
    if (_flushFails) {
        return false;
    }
    _stored = _values;
    return true;
}

} // namespace Quietwick::Engine::Headless
