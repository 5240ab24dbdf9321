#pragma once

#include "Common/JsonSourceMap.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Tools {

enum class FindingSeverity { Note, Warning, Error };

// One finding about a story file, placed at the node, choice, requirement or effect it
// is about.
struct LintFinding {
    std::string file;
    SourcePosition position;
    FindingSeverity severity{FindingSeverity::Error};
    std::string message;
};

struct LintOptions {
    std::optional<int> night; // for the night marker; none skips that check
    // Portrait ids the game screen binds; none skips that check.
    std::optional<std::vector<std::string>> boundPortraits;
    bool runTimeChecks{true}; // false: only the game's own validation issues
};

// Every finding for one story file: the game's own validation issues in its order and
// words, then the checks the game only makes at run time, in file order.
std::vector<LintFinding> LintStory(const std::string& file, std::string_view text,
                                   const LintOptions& options);

struct StorySource {
    std::string file;
    std::string_view text;
};

struct NightsLintOptions {
    std::size_t exploreStates{50'000}; // states the explorer may look at; 0: it is not asked
};

// Warnings that need the nights together (sources[i] is night i + 1): flags set and
// never tested, clues no requirement tests, and requirements that answered alike (held,
// or failed) in every state the explorer saw. Nothing when a night cannot be played.
std::vector<LintFinding> LintNights(const std::vector<StorySource>& sources,
                                    const NightsLintOptions& options);

// The night a file name stands for: the last run of digits of its stem (night3.json is 3).
std::optional<int> NightFromFileName(std::string_view path);

// The portrait ids the Game scene binds: it binds every picture of its portrait folder by
// file name, and the build renders those pictures from assets/portraits/ID.svg. None when
// the folder does not exist.
std::optional<std::vector<std::string>> ReadBoundPortraits(const std::string& directory);

const char* SeverityName(FindingSeverity severity);
// "FILE:LINE:COLUMN: error: MESSAGE", as compilers write it.
std::string FormatFinding(const LintFinding& finding);

} // namespace Quietwick::Tools
