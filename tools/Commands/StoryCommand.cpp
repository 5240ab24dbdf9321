/*
 * Routes the command line of quietwick-story to the function for its subcommand and holds the
 * shared usage text. The first argument picks the subcommand, and that function's status is
 * returned unchanged. Each one receives the whole argument list, its own name included. UsageError
 * gives this code and the subcommands one way to reject a command line.
 */
#include "Commands/StoryCommand.h"

#include "Commands/CommandLine.h"

#include <ostream>

namespace Quietwick::Tools {

namespace {

// Printed exactly as written, line breaks and indentation included. The defaults quoted in it,
// such as 50,000 states, are plain text, so changing one in the code means changing it here as
// well.
constexpr const char* Usage = R"(usage: quietwick-story COMMAND ...
  lint FILE... [--night N] [--portraits DIR] [--staging FILE] [--explore-states N] [--facts FACTS.json]
       [--sounds FILE] [--sound-clips DIR] [--format text|json] [--against OLD [--migrations FILE]]
      the game's validation and its run-time checks, as FILE:LINE:COLUMN: findings;
      files night1..nightN are also checked together: flags never tested, clues no
      requirement tests, and requirements that answered alike in every state the
      explorer saw in N states (50,000; 0 turns it off); the sound cue map (sounds.json
      beside the first file) against those nights and the clips the build rendered; with
      --facts, every text that names a declared fact on a path before the player learns
      it; --against adds compat's findings
  compat OLD NEW... [--migrations FILE] [--format text|json] [--suggest]
      how saves of OLD (a release record, a folder of nights or night files) read under
      NEW with its migrations (migrations.json beside it): nodes, choice keys and facts
      gone, renamed or moved, placed in NEW; exit 1 when a save is left uncovered;
      --suggest prints the migrations with a step drafted to cover the errors
  release-ids NIGHTS... [--migrations FILE] [-o FILE]
      the release record of the nights, which compat reads as OLD
  play FILE [--state IN.json] [--script FILE|-] [--out OUT.json]
      a playtest through the game's story session
  graph FILE [-o OUT.svg|OUT.dot]
      the night's story map (DOT on standard output without -o)
  explore [--nights FILE...] [--goal TARGET]... [--expect-unreachable TARGET]...
          [--budget-seconds S] [--max-states N] [--exhaustive-nights N] [--threads N]
          [--write-trails FILE [--trail-clues]] [--require-first-run] [--format text|json]
      answers every ending, clue and node of the nights (default:
      assets/narrative/night*.json): reached with a path, refuted by static bounds,
      exhausted, or unknown within the budget (per target: 30 s, 200,000 states).
      TARGET is ending:ID, clue:ID, flag:ID or node:NIGHT:ID. Nights 1 to N (2) are
      searched in full first. Exit 0 when every answer is the expected one (reached,
      or unreachable as --expect-unreachable says) and no dead end or run-time failure
      was seen. A target only chapter replay reaches says so ("first run" in JSON);
      --require-first-run counts it as unexpected
)";

} // namespace

// Puts the message before the long usage text and returns UsageStatus, so a caller can report and
// leave in a single return statement.
int UsageError(std::ostream& errors, const std::string& message) {
    errors << "quietwick-story: " << message << "\n" << Usage;
    return UsageStatus;
}

int RunStoryCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                    std::ostream& errors, bool errorsIsTerminal) {
    // The empty test must come first, since front() on an empty vector is undefined. Requested
    // help is a success on standard output, while a missing command prints the same text to errors
    // and fails.
    if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "-h") {
        (arguments.empty() ? errors : output) << Usage;
        return arguments.empty() ? UsageStatus : 0;
    }
    const std::string& command = arguments.front();
    // Names must match exactly. A new subcommand needs a branch here and an entry in the usage
    // text.
    if (command == "lint")
        return RunLint(arguments, output, errors);
    if (command == "play")
        return RunPlayCommand(arguments, input, output, errors);
    if (command == "graph")
        return RunGraph(arguments, output, errors);
    if (command == "explore")
        return RunExplore(arguments, output, errors, errorsIsTerminal);
    if (command == "compat")
        return RunCompat(arguments, output, errors);
    if (command == "release-ids")
        return RunReleaseIds(arguments, output, errors);
    // Reached when no branch matched, so a typo such as lnt is named in the message above the
    // usage.
    return UsageError(errors, "unknown command " + command);
}

} // namespace Quietwick::Tools
