// libFuzzer target for the save import: any bytes must be refused or read without crashing,
// and a file that reads must export and read back to the same save.
#include "Engine/Storage/MemoryPreferences.h"
#include "Systems/SaveTransfer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Systems::SaveTransferFile file;
    std::string error;
    if (!Systems::SaveTransfer::TryRead(text, file, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    Engine::MemoryPreferences preferences;
    Systems::SaveTransferFile again;
    if (!Systems::SaveTransfer::TryRead(Systems::SaveTransfer::Write(file.save, preferences), again, error))
        std::abort();
    if (!(again.save == file.save))
        std::abort();
    return 0;
}
