// libFuzzer target for the save reader: any bytes must read without crashing, and a state
// that reads must write and read back to the same normalised state.
#include "Systems/SaveFileFormat.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<Core::GameState> state;
    std::string error;
    if (!Systems::SaveFileFormat::TryRead(text, state, error) || !state)
        return 0;
    state->Normalize();
    std::optional<Core::GameState> again;
    if (!Systems::SaveFileFormat::TryRead(Systems::SaveFileFormat::Write(*state), again, error) || !again)
        std::abort();
    again->Normalize();
    if (!(*again == *state))
        std::abort();
    return 0;
}
