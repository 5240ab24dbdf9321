/*
 * Parses the play arguments and hands them to RunPlay, whose result becomes the exit status.
 */
#include "Commands/CommandLine.h"
#include "Play/StoryPlay.h"

namespace Quietwick::Tools {

int RunPlayCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                   std::ostream& errors) {
    auto parsed = Parse(arguments, 1, {"--state", "--script", "--out"});
    if (!parsed.error.empty())
        return UsageError(errors, parsed.error);
    if (parsed.operands.size() != 1)
        return UsageError(errors, "play needs exactly one story file");
    PlayOptions options;
    // An option that was not given stays an empty optional, so RunPlay can tell it from one that
    // was.
    options.statePath = parsed.Option("--state");
    options.scriptPath = parsed.Option("--script");
    options.outPath = parsed.Option("--out");
    return RunPlay(parsed.operands.front(), options, input, output, errors);
}

} // namespace Quietwick::Tools
