/*
 * Runs the quietwick-story command line: RunStoryCommand picks a subcommand by the first argument
 * and returns its exit status. The lint, play, graph and explore commands split their arguments
 * with Parse and settle the options before they read a story. Lint gathers the findings of several
 * checkers in one list and then prints and counts them; explore loads valid nights in order, has
 * AnswerTargets search them, and writes text or JSON from the one report. A usage error prints its
 * message and the usage text to the error stream and returns 2.
 */
#include "StoryCommand.h"

#include "ArchiveIds.h"
#include "Base/Text.h"
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "KnowledgeLint.h"
#include "Narrative/NarrativeConfigService.h"
#include "StagingLint.h"
#include "SoundCueLint.h"
#include "StoryCompat.h"
#include "StoryExplorer.h"
#include "StoryFiles.h"
#include "StoryGraph.h"
#include "StoryLint.h"
#include "StoryPlay.h"
#include "StoryTargets.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

namespace Quietwick::Tools {

namespace {

using Json = nlohmann::ordered_json;

// Graph and explore also return this when a story cannot be loaded, which keeps 1 for a command
// that ran and had a bad outcome.
constexpr int UsageStatus = 2;

// The defaults quoted here are plain text, not taken from the option structures, so a changed
// default has to be repeated by hand.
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

// Ids and messages from story files on one line of the text reports.
std::string OneLine(std::string_view text) {
    // Without the escaping, a newline in an id would split a report line, and a terminal escape
    // sequence would act on the reader's terminal.
    return Core::Text::EscapeControlCharacters(text);
}

// Output files replace a regular file or nothing; a link, FIFO, device or directory at the
// path is refused and left as it is.
bool TryCheckOutput(const std::string& path, std::string& error) {
    Engine::PosixFileSystem files;
    Engine::FileStatus status;
    // A failed Stat passes, since usually nothing is there yet; any other trouble with the path is
    // left for the write to report. A link is refused even when it leads to a regular file.
    if (files.Stat(path, status) != 0 || (status.isRegular && !status.isSymbolicLink))
        return true;
    error = "not replacing " + path + ": it is " + std::string(Engine::Files::DescribeType(status)) +
            ", not a regular file";
    return false;
}

std::string Dump(const Json& json) {
    // The replace handler puts a replacement character where a string is not valid UTF-8. The
    // default handler would throw, and the whole report would be lost over one bad byte in a
    // story.
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Arguments in any order: flags with a value, and the rest as operands.
struct Arguments {
    // Kept in command-line order; lint pairs its texts with them by index.
    std::vector<std::string> operands;
    // Repeated options stay as separate entries, in order, which is what lets an option such as
    // --goal be given several times.
    std::vector<std::pair<std::string, std::string>> options;
    // Not empty when Parse stopped early. The other two members are then incomplete, so callers
    // test this one first.
    std::string error;

    // The last occurrence wins: after --night 1 --night 2 the value is 2.
    std::optional<std::string> Option(const std::string& name) const {
        std::optional<std::string> value;
        for (const auto& [key, text] : options)
            if (key == name)
                value = text;
        return value;
    }
    std::vector<std::string> Values(const std::string& name) const {
        std::vector<std::string> values;
        for (const auto& [key, text] : options)
            if (key == name)
                values.push_back(text);
        return values;
    }
};

// Reads from index first, so callers pass 1 to skip the command name. A flag in valueFlags takes
// the next argument, one in switchFlags stands alone, and listFlag opens a run of operands that
// lasts until the next option with a value. For example, --nights a b --goal ending:x c gives the
// operands a, b and c, with a and b also recorded under --nights.
Arguments Parse(const std::vector<std::string>& arguments, std::size_t first,
                const std::vector<std::string>& valueFlags, const std::string& listFlag = {},
                const std::vector<std::string>& switchFlags = {}) {
    Arguments parsed;
    bool inList = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!listFlag.empty() && argument == listFlag) {
            inList = true;
            continue;
        }
        if (std::find(switchFlags.begin(), switchFlags.end(), argument) != switchFlags.end()) {
            // Stored with an empty value, so callers learn that a switch was given from Option
            // returning something at all.
            parsed.options.emplace_back(argument, "");
            continue;
        }
        // A lone "-" is not an option, so it falls through to the operands.
        if (argument.size() > 1 && argument[0] == '-') {
            inList = false;
            if (std::find(valueFlags.begin(), valueFlags.end(), argument) == valueFlags.end()) {
                parsed.error = "unknown option " + argument;
                return parsed;
            }
            if (i + 1 >= arguments.size()) {
                parsed.error = "option " + argument + " needs a value";
                return parsed;
            }
            // The value is taken as it comes, even with a leading dash; that is how --script -
            // works. Advancing i keeps it from being read again as an option.
            parsed.options.emplace_back(argument, arguments[++i]);
            continue;
        }
        parsed.operands.push_back(argument);
        if (inList)
            parsed.options.emplace_back(listFlag, argument);
    }
    return parsed;
}

// A wrong format sets error and returns false. With a good one error is left alone, so callers
// must pass in a string that is empty.
bool FormatIsJson(const Arguments& arguments, std::string& error) {
    auto format = arguments.Option("--format").value_or("text");
    if (format != "text" && format != "json")
        error = "--format is text or json";
    return format == "json";
}

// Returns the status so that a caller can report and leave in one statement.
int UsageError(std::ostream& errors, const std::string& message) {
    errors << "quietwick-story: " << message << "\n" << Usage;
    return UsageStatus;
}

// The sound cue map named by --sounds, or sounds.json beside the first file, checked
// against the night files given and the clips the build rendered.
void LintSoundCueFile(const Arguments& parsed, const std::vector<std::string>& texts,
                      std::vector<LintFinding>& findings) {
    // Needs at least one operand, which RunLint has made sure of.
    const std::filesystem::path beside =
        std::filesystem::path(parsed.operands.front()).parent_path() / "sounds.json";
    std::error_code missing;
    const std::optional<std::string> named = parsed.Option("--sounds");
    // The map is optional only when it was not named: a missing sounds.json beside the files is
    // passed over in silence, while a wrong --sounds path becomes an error finding below. The
    // error_code form of exists does not throw on a path that cannot be examined.
    if (!named && !std::filesystem::exists(beside, missing))
        return;
    const std::string file = named.value_or(beside.string());
    std::string text;
    std::string error;
    if (!StoryFiles::TryReadText(file, text, error)) {
        findings.push_back(LintFinding{file, {}, FindingSeverity::Error, "cannot read the file: " + error});
        return;
    }
    std::vector<StorySource> nights;
    for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
        const auto number = NightFromFileName(parsed.operands[i]);
        // The upper bound keeps a stray large number in a file name from growing the vector to
        // that size.
        if (!number || *number < 1 || *number > 99)
            continue;
        if (nights.size() < static_cast<std::size_t>(*number))
            nights.resize(static_cast<std::size_t>(*number));
        // The position is the night number less one, so night3.json lands in nights[2]. Gaps stay
        // as default StorySource entries, since this check, unlike the joint check of the nights
        // in RunLint, accepts an incomplete set.
        nights[static_cast<std::size_t>(*number - 1)] = StorySource{parsed.operands[i], texts[i]};
    }
    // Without the option, the folder fixed at build time is used.
    const std::string clips = parsed.Option("--sound-clips").value_or(QUIETWICK_BUILT_SOUND_DIR);
    auto found = LintSoundCues(file, text, nights, ReadSoundClipIds(clips));
    findings.insert(findings.end(), found.begin(), found.end());
}

// Lints each file alone, then the nights together where their names allow it, then the sound cues,
// the facts and the older release. A file that cannot be read becomes a finding instead of ending
// the run, so one bad path does not hide the findings of the other files.
int RunLint(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    auto parsed = Parse(arguments, 1,
                        {"--night", "--portraits", "--format", "--explore-states", "--facts", "--against",
                         "--migrations", "--sounds", "--sound-clips", "--staging"});
    std::string formatError;
    const bool json = FormatIsJson(parsed, formatError);
    if (!parsed.error.empty() || !formatError.empty())
        return UsageError(errors, parsed.error.empty() ? formatError : parsed.error);
    if (parsed.operands.empty())
        return UsageError(errors, "lint needs at least one file");
    // When given, this number applies to each file and overrides the one in the file's name.
    std::optional<int> night;
    if (auto text = parsed.Option("--night")) {
        auto number = Core::Text::TryParseInt32(*text);
        if (!number || *number < 1)
            return UsageError(errors, "--night needs a night number from 1");
        night = *number;
    }
    NightsLintOptions nightsOptions;
    if (auto text = parsed.Option("--explore-states")) {
        auto number = Core::Text::TryParseInt32(*text);
        // Zero is allowed here, unlike for --night, because it turns the exploration off.
        if (!number || *number < 0)
            return UsageError(errors, "--explore-states needs a number of states from 0");
        nightsOptions.exploreStates = static_cast<std::size_t>(*number);
    }

    std::vector<LintFinding> findings;
    // Runs parallel to parsed.operands. A file that cannot be read keeps an empty text in its
    // place, so the indexes still match.
    std::vector<std::string> texts(parsed.operands.size());
    bool allRead = true;
    for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
        const auto& file = parsed.operands[i];
        std::string& text = texts[i];
        std::string error;
        if (!StoryFiles::TryReadText(file, text, error)) {
            findings.push_back(
                LintFinding{file, {}, FindingSeverity::Error, "cannot read the file: " + error});
            allRead = false;
            continue;
        }
        LintOptions options;
        options.night = night ? night : NightFromFileName(file);
        // The default folder is a sibling of the story's own: assets/narrative/night1.json gives
        // assets/portraits. lexically_normal works on the path's text alone and does not ask the
        // disk.
        const std::string portraits =
            parsed.Option("--portraits")
                .value_or((std::filesystem::path(file).parent_path() / ".." / "portraits")
                              .lexically_normal()
                              .string());
        options.boundPortraits = ReadBoundPortraits(portraits);
        auto found = LintStory(file, text, options);
        findings.insert(findings.end(), found.begin(), found.end());
    }
    // Files named night1 to nightN together make a game, whose nights are checked together.
    std::vector<StorySource> game(parsed.operands.size());
    // A file that could not be read rules the joint checks out, as they would otherwise judge a
    // game with a night missing.
    bool isGame = allRead && parsed.operands.size() >= 2;
    for (std::size_t i = 0; i < parsed.operands.size() && isGame; ++i) {
        const auto number = NightFromFileName(parsed.operands[i]);
        // There are as many slots as files, and each file needs a number within range and a slot
        // that is still free, so when all of them fit there can be no gap or repeat. With two
        // files, night1 and night3 fail because 3 is larger than 2. An empty file field marks a
        // free slot, which is why the slot must be filled before the next file is looked at.
        isGame = number && *number >= 1 && static_cast<std::size_t>(*number) <= game.size() &&
                 game[static_cast<std::size_t>(*number - 1)].file.empty();
        if (isGame)
            game[static_cast<std::size_t>(*number - 1)] = StorySource{parsed.operands[i], texts[i]};
    }
    if (isGame) {
        auto found = LintNights(game, nightsOptions);
        findings.insert(findings.end(), found.begin(), found.end());
        // The staging map beside the nights (or the one named) stages them all.
        const std::filesystem::path folder = std::filesystem::path(game.front().file).parent_path();
        const std::string stagingFile =
            parsed.Option("--staging").value_or((folder / "scenes.json").string());
        std::string stagingText;
        std::string error;
        std::error_code missing;
        // As with the sound map, a default scenes.json may be absent, but a file named with
        // --staging is read in any case so that a wrong path is reported.
        if (std::filesystem::exists(stagingFile, missing) || parsed.Option("--staging")) {
            if (!StoryFiles::TryReadText(stagingFile, stagingText, error)) {
                findings.push_back(
                    LintFinding{stagingFile, {}, FindingSeverity::Error, "cannot read the file: " + error});
            } else {
                auto staged = LintStaging(
                    {stagingFile, stagingText, game, (folder / "..").lexically_normal().string()});
                findings.insert(findings.end(), staged.begin(), staged.end());
            }
        }
    }
    LintSoundCueFile(parsed, texts, findings);
    if (auto factsFile = parsed.Option("--facts")) {
        std::string factsText, error;
        // Reported as a finding and not as a usage error, so the findings already gathered are
        // still printed and the status is 1.
        if (!isGame) {
            findings.push_back(LintFinding{*factsFile,
                                           {},
                                           FindingSeverity::Error,
                                           "--facts needs the nights together: files night1 to nightN"});
        } else if (!StoryFiles::TryReadText(*factsFile, factsText, error, StoryFiles::MaxScriptBytes)) {
            findings.push_back(
                LintFinding{*factsFile, {}, FindingSeverity::Error, "cannot read the file: " + error});
        } else {
            const auto facts = ReadStoryFacts(*factsFile, factsText, findings);
            auto found = LintKnowledge(game, *factsFile, facts);
            findings.insert(findings.end(), found.begin(), found.end());
        }
    }
    // TryCheckAgainst fills a list of its own type, and only the lint finding inside each entry is
    // moved over, so compat results are counted and printed like the rest. A comparison that
    // cannot be made is itself an error finding.
    if (auto against = parsed.Option("--against")) {
        std::vector<CompatFinding> compat;
        std::string error;
        if (!TryCheckAgainst(*against, parsed.operands, parsed.Option("--migrations").value_or(""), compat,
                             error))
            findings.push_back(LintFinding{*against, {}, FindingSeverity::Error, "cannot compare: " + error});
        for (auto& finding : compat)
            findings.push_back(std::move(finding.finding));
    }

    // Indexed by the numeric value of the severity: 0 is a note, 1 a warning and 2 an error.
    // Reordering or extending FindingSeverity would break the totals and the exit status.
    std::size_t counts[3] = {0, 0, 0};
    for (const auto& finding : findings)
        ++counts[static_cast<int>(finding.severity)];
    if (json) {
        Json report = {{"files", parsed.operands}, {"findings", Json::array()}};
        // The strings go in without OneLine, since JSON output escapes control characters itself.
        for (const auto& finding : findings)
            report["findings"].push_back({{"file", finding.file},
                                          {"line", finding.position.line},
                                          {"column", finding.position.column},
                                          {"severity", SeverityName(finding.severity)},
                                          {"message", finding.message}});
        report["errors"] = counts[2];
        report["warnings"] = counts[1];
        report["notes"] = counts[0];
        output << Dump(report) << "\n";
    } else {
        for (const auto& finding : findings)
            output << OneLine(FormatFinding(finding)) << "\n";
        output << counts[2] << " error(s), " << counts[1] << " warning(s), " << counts[0] << " note(s)\n";
    }
    // Only errors make the command fail; warnings and notes alone still return 0.
    return counts[2] > 0 ? 1 : 0;
}

int RunPlayCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                   std::ostream& errors) {
    auto parsed = Parse(arguments, 1, {"--state", "--script", "--out"});
    if (!parsed.error.empty())
        return UsageError(errors, parsed.error);
    if (parsed.operands.size() != 1)
        return UsageError(errors, "play needs exactly one story file");
    // Options that were not given stay empty, and RunPlay relies on that: no script path means
    // interactive play.
    PlayOptions options;
    options.statePath = parsed.Option("--state");
    options.scriptPath = parsed.Option("--script");
    options.outPath = parsed.Option("--out");
    return RunPlay(parsed.operands.front(), options, input, output, errors);
}

// Returns a story only when TryParse accepts it. Otherwise it has already written the reason to
// errors, with the lint findings first when there is a validation result, so a caller needs only
// to return its status.
std::optional<Narrative::NarrativeDatabase> ReadValidStory(const std::string& file, std::ostream& errors) {
    std::string text;
    std::string error;
    if (!StoryFiles::TryReadText(file, text, error)) {
        errors << OneLine(file) << ": error: " << OneLine(error) << "\n";
        return std::nullopt;
    }
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    if (Narrative::NarrativeConfigService::TryParse(text, database, validation, error))
        return database;
    LintOptions options;
    options.runTimeChecks = false;
    if (validation)
        for (const auto& finding : LintStory(file, text, options))
            errors << OneLine(FormatFinding(finding)) << "\n";
    errors << OneLine(file) << ": error: " << OneLine(error) << "\n";
    return std::nullopt;
}

int RunGraph(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    auto parsed = Parse(arguments, 1, {"-o"});
    if (!parsed.error.empty())
        return UsageError(errors, parsed.error);
    if (parsed.operands.size() != 1)
        return UsageError(errors, "graph needs exactly one story file");
    const std::string& file = parsed.operands.front();
    // The map is most useful for a broken night, so only a file that cannot be read at
    // all stops it.
    std::string text;
    std::string error;
    if (!StoryFiles::TryReadText(file, text, error)) {
        errors << OneLine(file) << ": error: " << OneLine(error) << "\n";
        return UsageStatus;
    }
    std::optional<Narrative::NarrativeDatabase> database;
    if (!Narrative::NarrativeConfigService::TryRead(text, database, error) || !database) {
        // The message may be empty when the read succeeded but gave no database, so a fixed text
        // takes its place.
        errors << OneLine(file) << ": error: " << (error.empty() ? "no story in the file" : OneLine(error))
               << "\n";
        return UsageStatus;
    }
    const std::string dot = WriteStoryDot(*database, std::filesystem::path(file).filename().string());
    auto out = parsed.Option("-o");
    if (!out) {
        output << dot;
        return 0;
    }
    // Has to come before either writer, since both replace what is at the path. A failure on the
    // output side returns 1, while an unreadable story returns 2.
    if (!TryCheckOutput(*out, error)) {
        errors << OneLine(*out) << ": error: " << OneLine(error) << "\n";
        return 1;
    }
    // The ending alone chooses the format, and the case of its letters matters. Any other name,
    // with or without .dot, receives the DOT text, for which Graphviz need not be installed.
    if (out->ends_with(".svg")) {
        if (!TryWriteSvg(dot, *out, error)) {
            errors << OneLine(*out) << ": error: " << error << "\n";
            return 1;
        }
        return 0;
    }
    Engine::PosixFileSystem files;
    // The temporary name, map.dot.tmp for map.dot, lies in the same folder as the output, because
    // a rename cannot cross file systems.
    if (!Engine::Files::TryWriteFileAtomically(files, *out, *out + ".tmp", dot, error)) {
        errors << OneLine(*out) << ": error: cannot write the file: " << OneLine(error) << "\n";
        return 1;
    }
    return 0;
}

// Looks below the current working directory. If the folder is missing, the error_code form gives
// an empty range instead of throwing, and the caller reports that there are no night files. A
// directory is listed in no fixed order, so RunExplore has to sort the result.
std::vector<std::string> DefaultNights() {
    std::vector<std::string> files;
    std::error_code error;
    const std::filesystem::path directory = "assets/narrative";
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("night") && name.ends_with(".json"))
            files.push_back(entry.path().string());
    }
    return files;
}

Json PathJson(const StoryPath& path) {
    Json nights = Json::array();
    for (const auto& night : path) {
        Json entry = {{"night", night.night}, {"choices", night.choices}};
        // The upgrade key is written for each night, as null when there was none, while replay
        // appears only when it is true. A reader must take a missing replay as false.
        entry["upgrade"] = night.upgrade ? Json(*night.upgrade) : Json(nullptr);
        if (night.replay)
            entry["replay"] = true;
        nights.push_back(std::move(entry));
    }
    return nights;
}

Json ProblemsJson(const std::vector<ExploreReport::Problem>& list) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json array = Json::array();
    for (const auto& problem : list)
        array.push_back({{"night", problem.night},
                         {"node", problem.nodeId},
                         {"action", problem.action},
                         {"error", problem.error},
                         {"path", PathJson(problem.path)}});
    return array;
}

std::string Thousands(std::size_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so an insertion does not move the places still to come. For 1234567, i
    // is 7 and a comma goes in at 4, then i is 4 and one goes in at 1, giving 1,234,567. Stopping
    // at 3 keeps a comma from landing in front of 123.
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

std::string Seconds(double seconds) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    // Short times keep more digits: 0.5 prints as 0.500 s and 12.34 as 12.3 s.
    text.precision(seconds < 10 ? 3 : 1);
    text << seconds << " s";
    return text.str();
}

std::string Megabytes(std::size_t bytes) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    // Counts 1,048,576 bytes to the megabyte, so 1,572,864 bytes print as 1.5 MB.
    text << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MB";
    return text.str();
}

// The process's resident memory now and at its peak, from /proc; 0 where there is none.
std::size_t ResidentBytes(const char* field) {
    // Where the file cannot be opened, the first getline fails and the function falls through to
    // 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) {
            // The field name is passed with its colon, as in VmHWM:, so what is left of the line
            // is padding, the number and its unit. Extraction skips the padding, and the value is
            // in units of 1024 bytes.
            std::istringstream fields(line.substr(std::string_view(field).size()));
            std::size_t kilobytes = 0;
            fields >> kilobytes;
            return kilobytes * 1024;
        }
    return 0;
}

struct AnswerCounts {
    // The first four add up to the number of targets. The last one overlaps them, since an answer
    // of any kind can be unexpected.
    std::size_t reached{0}, refuted{0}, exhausted{0}, unknown{0}, unexpected{0};
};

AnswerCounts Count(const TargetReport& report) {
    AnswerCounts counts;
    for (const auto& answer : report.targets) {
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // chosen member. An answer that is none of the three named kinds counts as unknown.
        ++(answer.answer == Answer::Reached     ? counts.reached
           : answer.answer == Answer::Refuted   ? counts.refuted
           : answer.answer == Answer::Exhausted ? counts.exhausted
                                                : counts.unknown);
        counts.unexpected += answer.expected ? 0 : 1;
    }
    return counts;
}

void WriteExploreText(const TargetReport& report, std::size_t nightCount, std::size_t threads,
                      std::ostream& output) {
    output << "explore: " << nightCount << " nights, " << report.targets.size() << " targets\n";
    const auto& full = report.exhaustive;
    // With --exhaustive-nights 0 there is no full search to describe, and the meter ranges further
    // down are left out for the same reason.
    if (full.nights > 0) {
        // The wording follows what the search can prove. After a complete one, an empty list means
        // that no dead end or failure can occur in those nights; after one cut off at the state
        // limit it proves nothing, so the line says that more may exist.
        output << "nights 1-" << full.nights
               << (full.complete ? " searched in full: " : " NOT searched in full: ")
               << Thousands(full.states) << " states in " << Seconds(report.exhaustiveSeconds) << " ("
               << threads << " thread" << (threads == 1 ? "" : "s") << ")"
               << (full.complete ? "" : ", stopped at the state limit") << "; dead ends "
               << full.deadEnds.size() << ", run-time failures " << full.failures.size()
               << (full.complete
                       ? (full.deadEnds.empty() && full.failures.empty() ? " (none can occur there)" : "")
                       : " (more may exist)")
               << "\n";
    } else {
        output << "no night searched in full\n";
    }
    // Indexed by the numeric value of Target::Kind, so the order must match that enumeration, and
    // a new kind needs both a title here and a higher loop bound.
    const char* sections[] = {"endings", "clues", "flags", "nodes"};
    for (int kind = 0; kind < 4; ++kind) {
        std::vector<const TargetAnswer*> answers;
        for (const auto& answer : report.targets)
            if (static_cast<int>(answer.target.kind) == kind)
                answers.push_back(&answer);
        // A kind without targets gets no heading.
        if (answers.empty())
            continue;
        output << sections[kind] << ":\n";
        for (const auto* answer : answers) {
            // setw applies to the next item only, but std::left stays set on the stream, so
            // std::right puts the alignment back.
            output << "  " << std::left << std::setw(10) << AnswerName(answer->answer) << std::right
                   << (answer->expected ? "" : "(UNEXPECTED) ") << OneLine(answer->target.Name());
            // Time, states and memory are shown only when states were counted for this target.
            // Without any, the by text is printed instead, if there is one.
            if (answer->states > 0)
                output << "  " << Seconds(answer->seconds) << ", " << Thousands(answer->states) << " states, "
                       << Megabytes(answer->bytes);
            if (!answer->by.empty() && answer->states == 0)
                output << "  (" << answer->by << ")";
            if (answer->answer == Answer::Reached && answer->firstRun != Answer::Reached)
                output << "  ONLY THROUGH CHAPTER REPLAY (first run: " << AnswerName(answer->firstRun) << ")";
            // Paths to nodes are left out to keep the text short; the JSON report has the path of
            // each reached target.
            if (answer->answer == Answer::Reached && answer->target.kind != Target::Kind::Node)
                output << "\n      " << OneLine(FormatPath(answer->path));
            if (answer->answer != Answer::Reached)
                output << "\n      " << OneLine(answer->reason);
            output << "\n";
        }
    }
    // Prints the count even when it is zero, so the reader can tell that the check took place.
    auto problems = [&](const char* title, const std::vector<ExploreReport::Problem>& list) {
        output << title << " seen: " << list.size() << "\n";
        for (const auto& problem : list)
            output << "  night " << problem.night << " " << OneLine(problem.nodeId) << " ("
                   << OneLine(problem.action) << "): " << OneLine(problem.error)
                   << "\n    path: " << OneLine(FormatPath(problem.path)) << "\n";
    };
    problems("dead ends", report.deadEnds);
    problems("run-time failures", report.failures);
    if (full.nights > 0)
        output << "meters in nights 1-" << full.nights << ": money " << full.money.lowest << ".."
               << full.money.highest << ", sanity " << full.sanity.lowest << ".." << full.sanity.highest
               << ", anomaly " << full.anomaly.lowest << ".." << full.anomaly.highest << "\n";
    const auto counts = Count(report);
    // The peak is that of the whole process, loading included, and shows as 0.0 MB where /proc
    // does not supply it.
    output << report.targets.size() << " targets: " << counts.reached << " reached, " << counts.refuted
           << " refuted, " << counts.exhausted << " exhausted, " << counts.unknown << " unknown; "
           << Thousands(report.states) << " states in " << Seconds(report.seconds) << ", peak memory "
           << Megabytes(ResidentBytes("VmHWM:")) << "\n";
    // The same test sets the exit status in RunExplore, so this last line and the status agree.
    if (report.Passed())
        output << "every target answered as expected; no dead end or run-time failure seen\n";
    else
        output << "FAILED: " << counts.unexpected << " unexpected answer(s) (" << counts.unknown
               << " unknown within the budget), " << report.deadEnds.size() << " dead end(s), "
               << report.failures.size() << " run-time failure(s)\n";
}

Json ExploreJson(const TargetReport& report, const std::vector<std::string>& files,
                 const TargetOptions& options) {
    const auto& full = report.exhaustive;
    auto range = [](const ExploreReport::Range& meter) {
        return Json{{"lowest", meter.lowest}, {"highest", meter.highest}};
    };
    // Written even when no night was searched in full, with nights at 0, so that a reader finds
    // the same keys in each report.
    Json exhaustive = {
        {"nights", full.nights},
        {"complete", full.complete},
        {"states", full.states},
        {"steps", full.steps},
        {"exits", full.exits},
        {"threads", options.threads},
        {"seconds", report.exhaustiveSeconds},
        {"unreachedNodes", Json::array()},
        {"meters",
         {{"money", range(full.money)}, {"sanity", range(full.sanity)}, {"anomaly", range(full.anomaly)}}}};
    for (const auto& place : full.unreachedNodes)
        exhaustive["unreachedNodes"].push_back({{"night", place.night}, {"node", place.nodeId}});
    Json targets = Json::array();
    for (const auto& answer : report.targets) {
        Json entry = {{"target", answer.target.Name()},
                      {"answer", AnswerName(answer.answer)},
                      {"expected", answer.expected},
                      {"firstRun", AnswerName(answer.firstRun)},
                      {"by", answer.by},
                      {"seconds", answer.seconds},
                      {"states", answer.states},
                      {"bytes", answer.bytes}};
        // Exactly one of path and reason is filled: a reached target has a path and a null reason,
        // and any other answer has the reverse.
        entry["path"] = answer.answer == Answer::Reached ? PathJson(answer.path) : Json(nullptr);
        entry["reason"] = answer.answer == Answer::Reached ? Json(nullptr) : Json(answer.reason);
        targets.push_back(std::move(entry));
    }
    const auto counts = Count(report);
    // The files are listed in the order in which they were searched, which can differ from the
    // order on the command line.
    return Json{{"nights", files},
                {"passed", report.Passed()},
                {"budget", {{"maxStates", options.maxStates}, {"seconds", options.budgetSeconds}}},
                {"exhaustive", std::move(exhaustive)},
                {"targets", std::move(targets)},
                {"counts",
                 {{"reached", counts.reached},
                  {"refuted", counts.refuted},
                  {"exhausted", counts.exhausted},
                  {"unknown", counts.unknown},
                  {"unexpected", counts.unexpected}}},
                {"deadEnds", ProblemsJson(report.deadEnds)},
                {"failures", ProblemsJson(report.failures)},
                {"states", report.states},
                {"seconds", report.seconds},
                {"peakBytes", ResidentBytes("VmHWM:")}};
}

// One playthrough per reached ending (and clue, when asked), for the trail test to
// replay through the game's own session and end-of-night sequence.
Json TrailsJson(const TargetReport& report, const std::vector<std::string>& files, bool clues) {
    Json trails = Json::array();
    // Reached flags and nodes get no trail, and a target that was not reached has no path to
    // replay.
    for (const auto& answer : report.targets)
        if (answer.answer == Answer::Reached && (answer.target.kind == Target::Kind::Ending ||
                                                 (clues && answer.target.kind == Target::Kind::Clue)))
            trails.push_back({{"target", answer.target.Name()}, {"path", PathJson(answer.path)}});
    Json names = Json::array();
    for (const auto& file : files)
        names.push_back(std::filesystem::path(file).filename().string());
    // Only the file names are recorded, without folders, so the trails do not depend on where the
    // nights were stored.
    return Json{{"nights", names}, {"trails", trails}};
}

// An empty result has two meanings: the option was not given, and error is untouched, or its value
// was bad, and error is set. Callers must therefore look at error before they go on with a
// default. The value is read as an int32, so it cannot exceed 2,147,483,647.
std::optional<std::size_t> PositiveNumber(const Arguments& parsed, const std::string& name,
                                          std::string& error) {
    auto text = parsed.Option(name);
    if (!text)
        return std::nullopt;
    auto number = Core::Text::TryParseInt32(*text);
    if (!number || *number < 1) {
        error = name + " needs a positive number";
        return std::nullopt;
    }
    return static_cast<std::size_t>(*number);
}

// Settles the options, loads and orders the nights, runs the search, then writes the trails and
// the report. Progress goes to the error stream only, so JSON on the output stream can be piped on
// unharmed.
int RunExplore(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors,
               bool progressToErrors) {
    auto parsed = Parse(arguments, 1,
                        {"--format", "--max-states", "--budget-seconds", "--goal", "--expect-unreachable",
                         "--exhaustive-nights", "--threads", "--write-trails"},
                        "--nights", {"--trail-clues", "--require-first-run"});
    std::string error;
    const bool json = FormatIsJson(parsed, error);
    if (!parsed.error.empty() || !error.empty())
        return UsageError(errors, parsed.error.empty() ? error : parsed.error);
    TargetOptions options;
    // Uses between one and four threads by default: 16 hardware threads give 4.
    // hardware_concurrency may return 0 when it does not know, which the outer max turns into 1. A
    // number given with --threads replaces this and is not capped at 4.
    options.threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    // From here on a bad value only fills error, which is tested once after the last option. If
    // several are bad, the message set last is the one shown.
    if (auto number = PositiveNumber(parsed, "--max-states", error))
        options.maxStates = *number;
    options.requireFirstRun = parsed.Option("--require-first-run").has_value();
    if (auto number = PositiveNumber(parsed, "--threads", error))
        options.threads = *number;
    if (auto text = parsed.Option("--exhaustive-nights")) {
        auto number = Core::Text::TryParseInt32(*text);
        if (!number || *number < 0)
            error = "--exhaustive-nights needs a number of nights from 0";
        else
            options.exhaustiveNights = static_cast<std::size_t>(*number);
    }
    if (auto text = parsed.Option("--budget-seconds")) {
        char* end = nullptr;
        const double seconds = std::strtod(text->c_str(), &end);
        // The end pointer must have reached the end of the text, so 30s is refused. The comparison
        // is negated so that a NaN, for which each comparison is false, is refused together with
        // zero and negative numbers.
        if (text->empty() || *end != '\0' || !(seconds > 0))
            error = "--budget-seconds needs a positive number of seconds";
        else
            options.budgetSeconds = seconds;
    }
    // Walks the raw list because both options may be repeated, and so keeps the targets in the
    // order given.
    for (const auto& [flag, text] : parsed.options) {
        if (flag != "--goal" && flag != "--expect-unreachable")
            continue;
        auto target = ParseTarget(text);
        if (!target) {
            error = flag + " takes ending:ID, clue:ID, flag:ID or node:NIGHT:ID, not " + text;
            // Stops at the first bad target, so a later one cannot replace its message.
            break;
        }
        (flag == "--goal" ? options.goals : options.expectUnreachable).push_back(*target);
    }
    if (!error.empty())
        return UsageError(errors, error);
    // Files count as nights with or without --nights in front of them, since Parse puts both among
    // the operands.
    std::vector<std::string> files = parsed.operands;
    if (files.empty())
        files = DefaultNights();
    if (files.empty())
        return UsageError(errors, "no night files (give --nights FILE...)");
    // Night order is the file names' night numbers when every name has one.
    if (std::all_of(files.begin(), files.end(),
                    [](const auto& file) { return NightFromFileName(file).has_value(); }))
        std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            // Each name is known to have a number here, as all_of has just tested. Comparing
            // numbers puts night10 after night2, which sorting by name would not, and the stable
            // sort keeps files with equal numbers in the order given. If one name lacks a number,
            // the order is left as it was.
            return *NightFromFileName(a) < *NightFromFileName(b);
        });

    std::vector<Narrative::NarrativeDatabase> databases;
    for (const auto& file : files) {
        auto database = ReadValidStory(file, errors);
        // The first story that is not valid stops the command, because a search over the remaining
        // nights would answer for a different game.
        if (!database)
            return UsageStatus;
        databases.push_back(std::move(*database));
    }
    // The pointers are taken only once databases is complete: another push_back could move its
    // elements and leave them dangling. For the same reason databases must stay unchanged while
    // the search runs.
    std::vector<const Narrative::NarrativeDatabase*> nights;
    for (const auto& database : databases)
        nights.push_back(&database);

    // The caller turns this on only when the errors go to a terminal, because the line is redrawn
    // in place with a carriage return and an erase sequence. The callback holds a reference to
    // errors, so it must not be used after this function returns.
    if (progressToErrors)
        options.progress = [&errors](const TargetProgress& progress) {
            // The first call may come before any time has passed, so a rate of 0 replaces a
            // division by zero.
            const double rate =
                progress.seconds > 0 ? static_cast<double>(progress.states) / progress.seconds : 0;
            errors << "\r\033[K[" << progress.index << "/" << progress.count << "] " << progress.what << "  "
                   << Thousands(progress.states) << " states  " << Thousands(static_cast<std::size_t>(rate))
                   << " states/s  " << Megabytes(ResidentBytes("VmRSS:")) << std::flush;
        };
    const TargetReport report = AnswerTargets(nights, options);
    // Erases the last progress line, so the report does not start behind it on the same terminal.
    if (progressToErrors)
        errors << "\r\033[K" << std::flush;
    // Written before the report, and a failure here returns 1 without printing one. The output
    // check runs first, so a link or device at the path is not replaced.
    if (auto trails = parsed.Option("--write-trails")) {
        if (!TryCheckOutput(*trails, error) ||
            !StoryFiles::TryWriteText(
                *trails, Dump(TrailsJson(report, files, parsed.Option("--trail-clues").has_value())) + "\n",
                error)) {
            errors << *trails << ": error: " << error << "\n";
            return 1;
        }
    }
    if (json)
        output << Dump(ExploreJson(report, files, options)) << "\n";
    else
        WriteExploreText(report, nights.size(), options.threads, output);
    // A target left unknown, a dead end or a run-time failure shows in the status through Passed,
    // while the report is printed either way.
    return report.Passed() ? 0 : 1;
}

} // namespace

// The arguments start with the command itself, without the program's name. Each subcommand
// receives the full list and skips that first entry on its own.
int RunStoryCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                    std::ostream& errors, bool errorsIsTerminal) {
    // Help that was asked for goes to the output stream with status 0; a call without arguments is
    // a mistake, so the same text goes to the error stream with status 2. The empty test has to
    // come first, as front must not be called on an empty list.
    if (arguments.empty() || arguments.front() == "--help" || arguments.front() == "-h") {
        (arguments.empty() ? errors : output) << Usage;
        return arguments.empty() ? UsageStatus : 0;
    }
    const std::string& command = arguments.front();
    if (command == "lint")
        return RunLint(arguments, output, errors);
    if (command == "play")
        return RunPlayCommand(arguments, input, output, errors);
    if (command == "graph")
        return RunGraph(arguments, output, errors);
    // The terminal flag matters only to explore, which uses it to decide whether to draw progress.
    if (command == "explore")
        return RunExplore(arguments, output, errors, errorsIsTerminal);
    if (command == "compat")
        return RunCompat(arguments, output, errors);
    if (command == "release-ids")
        return RunReleaseIds(arguments, output, errors);
    return UsageError(errors, "unknown command " + command);
}

} // namespace Quietwick::Tools
