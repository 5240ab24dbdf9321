#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Quietwick::Tools {

// quietwick-story SUBCOMMAND ARGS…: lint, play, graph, explore, compat and
// release-ids. arguments excludes
// the program name. Returns the process exit status. When errors is a terminal, explore
// keeps a progress line on it.
int RunStoryCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                    std::ostream& errors, bool errorsIsTerminal = false);

} // namespace Quietwick::Tools
