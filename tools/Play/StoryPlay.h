#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace Quietwick::Tools {

struct PlayOptions {
    std::optional<std::string> statePath;  // a save file to start from, read by the game's reader
    std::optional<std::string> scriptPath; // one action a line; "-" is standard input
    std::optional<std::string> outPath;    // where to write the final state as the game saves it
};

// A playtest of one night through the game's own story session. Prints "node ID",
// "choices ID…", "error TEXT" and "end" lines (interactive play adds the text and a
// prompt). Returns 0 when every action was accepted, 1 otherwise, 2 when the story
// file or the state cannot be read or the story is not valid.
int RunPlay(const std::string& file, const PlayOptions& options, std::istream& input, std::ostream& output,
            std::ostream& errors);

} // namespace Quietwick::Tools
