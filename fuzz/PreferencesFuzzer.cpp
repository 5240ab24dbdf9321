// libFuzzer target for the preferences reader: any bytes must read without crashing, and
// a store that reads must write a text that reads back to the same text.
#include "Engine/Storage/FilePreferences.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Quietwick::Engine::FilePreferences;
    // Nothing is at this path: the store starts empty and is never flushed.
    static const std::string Path = "/nonexistent-quietwick-fuzz/preferences.json";
    FilePreferences store(Path);
    std::string error;
    if (!store.TryReadText(std::string_view(reinterpret_cast<const char*>(data), size), error))
        return 0;
    const std::string written = store.Serialize();
    FilePreferences again(Path);
    if (!again.TryReadText(written, error) || again.Serialize() != written)
        std::abort();
    return 0;
}
