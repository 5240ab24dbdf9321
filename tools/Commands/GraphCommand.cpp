/*
 * Turns one story file into a map of its night. The text is read, parsed into a narrative database
 * and rendered as DOT, which goes to standard output or to the file given with -o. Input that
 * cannot be read or parsed returns UsageStatus, while trouble with the output file returns 1.
 */
#include "Commands/CommandLine.h"
#include "Common/StoryFiles.h"
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "Narrative/NarrativeConfigService.h"
#include "Play/StoryGraph.h"

namespace Quietwick::Tools {

int RunGraph(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    // The first argument is still the subcommand name, so parsing starts at index 1.
    auto parsed = Parse(arguments, 1, {"-o"});
    if (!parsed.error.empty())
        return UsageError(errors, parsed.error);
    if (parsed.operands.size() != 1)
        return UsageError(errors, "graph needs exactly one story file");
    const std::string& file = parsed.operands.front();
    // The map is most useful for a broken night, so only a file that cannot be read at
    // all stops it.
    const auto text = StoryFiles::ReadText(file);
    if (!text) {
        errors << OneLine(file) << ": error: " << OneLine(text.Message()) << "\n";
        return UsageStatus;
    }
    std::string error;
    std::optional<Narrative::NarrativeDatabase> database;
    // TryRead can succeed and still leave the database empty, so both are tested before the
    // dereference below. In that case error may be empty too, hence the fallback message.
    if (!Narrative::NarrativeConfigService::TryRead(*text, database, error) || !database) {
        errors << OneLine(file) << ": error: " << (error.empty() ? "no story in the file" : OneLine(error))
               << "\n";
        return UsageStatus;
    }
    // Only the last path component is passed, so nights/night2.json appears as night2.json.
    const std::string dot = WriteStoryDot(*database, std::filesystem::path(file).filename().string());
    auto out = parsed.Option("-o");
    if (!out) {
        output << dot;
        return 0;
    }
    if (auto checked = CheckOutput(*out); !checked) {
        errors << OneLine(*out) << ": error: " << OneLine(checked.Message()) << "\n";
        return 1;
    }
    // The match is case sensitive, and any other ending gets the DOT text itself.
    if (out->ends_with(".svg")) {
        if (!TryWriteSvg(dot, *out, error)) {
            errors << OneLine(*out) << ": error: " << error << "\n";
            return 1;
        }
        return 0;
    }
    Engine::PosixFileSystem files;
    if (auto written = Engine::Files::WriteUserFileAtomically(files, *out, dot); !written) {
        errors << OneLine(*out) << ": error: cannot write the file: " << OneLine(written.Message()) << "\n";
        return 1;
    }
    return 0;
}

} // namespace Quietwick::Tools
