// libFuzzer target for the input-script reader (--input): any bytes must parse or fail
// with a message naming a line, without crashing, and parsed steps keep their line order.
#include "Engine/Input/InputScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick::Engine;
    std::vector<InputStep> steps;
    std::string error;
    if (!InputScript::TryParse(std::string_view(reinterpret_cast<const char*>(data), size), steps, error)) {
        if (error.rfind("input line ", 0) != 0)
            std::abort();
        return 0;
    }
    int line = 0;
    for (const InputStep& step : steps) {
        if (step.line <= line || step.frames < 0 || step.seconds < 0)
            std::abort();
        line = step.line;
    }
    return 0;
}
