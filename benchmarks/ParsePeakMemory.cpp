// Peak memory of reading one generated night, measured as the growth of the resident set
// while TryParse runs: the text is made and the heap trimmed first, and the kernel's
// high-water mark is reset just before the call.
//
//   QuietwickParsePeakMemory [nodes]   (5,000 nodes are about 2.9 MB)
#include "GeneratedNight.h"
#include "Narrative/NarrativeConfigService.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <string>

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":"))
            return std::atoll(line.c_str() + field.size() + 1) * 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::string text;
    {
        const std::string generated = Quietwick::Benchmarks::GenerateNight(nodes);
        text.assign(generated.begin(), generated.end()); // exactly sized, like a file read
    }
    malloc_trim(0);
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5"; // resets VmHWM to the current resident set
    }
    const long long before = StatusBytes("VmRSS");
    std::optional<Quietwick::Narrative::NarrativeDatabase> database;
    std::optional<Quietwick::Narrative::NarrativeValidationResult> validation;
    std::string error;
    const bool parsed =
        Quietwick::Narrative::NarrativeConfigService::TryParse(text, database, validation, error);
    const long long peak = StatusBytes("VmHWM");
    const long long after = StatusBytes("VmRSS");
    if (!parsed) {
        std::cerr << "TryParse failed: " << error << "\n";
        return 1;
    }
    const double file = static_cast<double>(text.size());
    std::printf("file %.1f MB, peak growth %.1f MB (%.2fx the file), database kept %.1f MB (%.2fx)\n",
                file / 1e6, static_cast<double>(peak - before) / 1e6,
                static_cast<double>(peak - before) / file, static_cast<double>(after - before) / 1e6,
                static_cast<double>(after - before) / file);
    return 0;
}
