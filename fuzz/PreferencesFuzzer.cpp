// libFuzzer target for the preferences reader: any bytes must read without crashing, and
// a store that reads must write a text that reads back to the same text.
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FilePreferences.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick::Engine;
    // Nothing is at this path: the store starts empty and is never flushed.
    static const std::string Path = "/nonexistent-quietwick-fuzz/preferences.json";
    static const auto Files = std::make_shared<PosixFileSystem>();
    FilePreferences store(Path, Files);
    std::string error;
    if (!store.TryReadText(std::string_view(reinterpret_cast<const char*>(data), size), error))
        return 0;
    const std::string written = store.Serialize();
    FilePreferences again(Path, Files);
    if (!again.TryReadText(written, error) || again.Serialize() != written)
        std::abort();
    return 0;
}
