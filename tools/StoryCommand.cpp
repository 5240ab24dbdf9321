#include "StoryCommand.h"

#include "ArchiveIds.h"
#include "Base/Text.h"
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "Narrative/NarrativeConfigService.h"
#include "StoryExplorer.h"
#include "StoryFiles.h"
#include "StoryGraph.h"
#include "StoryLint.h"
#include "StoryPlay.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

namespace Quietwick::Tools {

namespace {

using Json = nlohmann::ordered_json;

constexpr int UsageStatus = 2;

constexpr const char* Usage = R"(usage: quietwick-story COMMAND ...
  lint FILE... [--night N] [--portraits DIR] [--format text|json]
      the game's validation and its run-time checks, as FILE:LINE:COLUMN: findings
  play FILE [--state IN.json] [--script FILE|-] [--out OUT.json]
      a playtest through the game's story session
  graph FILE [-o OUT.svg|OUT.dot]
      the night's story map (DOT on standard output without -o)
  explore [--nights FILE...] [--format text|json] [--max-states N]
          [--order auto|breadth|coverage] [--require-complete]
      every path of the whole game (default: assets/narrative/night*.json); auto
      goes breadth first (shortest paths) and turns to coverage after 50,000 states
)";

// Ids and messages from story files on one line of the text reports.
std::string OneLine(std::string_view text) {
    return Core::Text::EscapeControlCharacters(text);
}

// Output files replace a regular file or nothing; a link, FIFO, device or directory at the
// path is refused and left as it is.
bool TryCheckOutput(const std::string& path, std::string& error) {
    Engine::PosixFileSystem files;
    Engine::FileStatus status;
    if (files.Stat(path, status) != 0 || (status.isRegular && !status.isSymbolicLink))
        return true;
    error = "not replacing " + path + ": it is " + std::string(Engine::Files::DescribeType(status)) +
            ", not a regular file";
    return false;
}

std::string Dump(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Arguments in any order: flags with a value, and the rest as operands.
struct Arguments {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> options;
    std::string error;

    std::optional<std::string> Option(const std::string& name) const {
        std::optional<std::string> value;
        for (const auto& [key, text] : options)
            if (key == name)
                value = text;
        return value;
    }
};

Arguments Parse(const std::vector<std::string>& arguments, std::size_t first,
                const std::vector<std::string>& valueFlags, const std::string& listFlag = {},
                const std::string& switchFlag = {}) {
    Arguments parsed;
    bool inList = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!listFlag.empty() && argument == listFlag) {
            inList = true;
            continue;
        }
        if (!switchFlag.empty() && argument == switchFlag) {
            parsed.options.emplace_back(argument, "");
            continue;
        }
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
            parsed.options.emplace_back(argument, arguments[++i]);
            continue;
        }
        parsed.operands.push_back(argument);
        if (inList)
            parsed.options.emplace_back(listFlag, argument);
    }
    return parsed;
}

bool FormatIsJson(const Arguments& arguments, std::string& error) {
    auto format = arguments.Option("--format").value_or("text");
    if (format != "text" && format != "json")
        error = "--format is text or json";
    return format == "json";
}

int UsageError(std::ostream& errors, const std::string& message) {
    errors << "quietwick-story: " << message << "\n" << Usage;
    return UsageStatus;
}

int RunLint(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    auto parsed = Parse(arguments, 1, {"--night", "--portraits", "--format"});
    std::string formatError;
    const bool json = FormatIsJson(parsed, formatError);
    if (!parsed.error.empty() || !formatError.empty())
        return UsageError(errors, parsed.error.empty() ? formatError : parsed.error);
    if (parsed.operands.empty())
        return UsageError(errors, "lint needs at least one file");
    std::optional<int> night;
    if (auto text = parsed.Option("--night")) {
        auto number = Core::Text::TryParseInt32(*text);
        if (!number || *number < 1)
            return UsageError(errors, "--night needs a night number from 1");
        night = *number;
    }

    std::vector<LintFinding> findings;
    for (const auto& file : parsed.operands) {
        std::string text;
        std::string error;
        if (!StoryFiles::TryReadText(file, text, error)) {
            findings.push_back(
                LintFinding{file, {}, FindingSeverity::Error, "cannot read the file: " + error});
            continue;
        }
        LintOptions options;
        options.night = night ? night : NightFromFileName(file);
        const std::string portraits =
            parsed.Option("--portraits")
                .value_or((std::filesystem::path(file).parent_path() / ".." / "portraits")
                              .lexically_normal()
                              .string());
        options.boundPortraits = ReadBoundPortraits(portraits);
        auto found = LintStory(file, text, options);
        findings.insert(findings.end(), found.begin(), found.end());
    }

    std::size_t counts[3] = {0, 0, 0};
    for (const auto& finding : findings)
        ++counts[static_cast<int>(finding.severity)];
    if (json) {
        Json report = {{"files", parsed.operands}, {"findings", Json::array()}};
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
    return counts[2] > 0 ? 1 : 0;
}

int RunPlayCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                   std::ostream& errors) {
    auto parsed = Parse(arguments, 1, {"--state", "--script", "--out"});
    if (!parsed.error.empty())
        return UsageError(errors, parsed.error);
    if (parsed.operands.size() != 1)
        return UsageError(errors, "play needs exactly one story file");
    PlayOptions options;
    options.statePath = parsed.Option("--state");
    options.scriptPath = parsed.Option("--script");
    options.outPath = parsed.Option("--out");
    return RunPlay(parsed.operands.front(), options, input, output, errors);
}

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
    if (!TryCheckOutput(*out, error)) {
        errors << OneLine(*out) << ": error: " << OneLine(error) << "\n";
        return 1;
    }
    if (out->ends_with(".svg")) {
        if (!TryWriteSvg(dot, *out, error)) {
            errors << OneLine(*out) << ": error: " << error << "\n";
            return 1;
        }
        return 0;
    }
    Engine::PosixFileSystem files;
    if (!Engine::Files::TryWriteFileAtomically(files, *out, *out + ".tmp", dot, error)) {
        errors << OneLine(*out) << ": error: cannot write the file: " << OneLine(error) << "\n";
        return 1;
    }
    return 0;
}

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
        entry["upgrade"] = night.upgrade ? Json(*night.upgrade) : Json(nullptr);
        nights.push_back(std::move(entry));
    }
    return nights;
}

void WriteExploreText(const ExploreReport& report, double seconds, std::ostream& output) {
    output << "explored " << report.states << " states (" << report.steps << " steps) in " << seconds
           << " s, " << static_cast<long long>(seconds > 0 ? report.states / seconds : 0) << " states/s"
           << "\n";
    if (!report.complete)
        output << "INCOMPLETE: stopped at the state limit; what was reached is proven, the absence of "
                  "dead ends and failures is not\n";
    output << "endings:\n";
    for (const auto& ending : report.endings)
        output << "  "
               << (ending.reached    ? "reached     "
                   : report.complete ? "UNREACHABLE "
                                     : "not reached ")
               << OneLine(ending.id) << (ending.reached ? "  " + OneLine(FormatPath(ending.path)) : "")
               << "\n";
    for (const auto& id : report.otherEndings)
        output << "  unlocked but not in the archive: " << OneLine(id) << "\n";
    std::size_t obtained = std::count_if(report.clues.begin(), report.clues.end(),
                                         [](const auto& clue) { return clue.reached; });
    output << "clues: " << obtained << " of " << report.clues.size() << " obtainable\n";
    for (const auto& clue : report.clues)
        if (!clue.reached)
            output << (report.complete ? "  UNOBTAINABLE " : "  not obtained ") << OneLine(clue.id) << "\n";
    for (const auto& id : report.otherClues)
        output << "  unlocked but not in the archive: " << OneLine(id) << "\n";
    output << "ending nodes reached:";
    for (const auto& place : report.endingNodes)
        output << " " << OneLine(place.nodeId);
    output << "\n";
    output << "nodes never reached: " << report.unreachedNodes.size() << "\n";
    for (const auto& place : report.unreachedNodes)
        output << "  night " << place.night << " " << OneLine(place.nodeId) << "\n";
    auto problems = [&](const char* title, const std::vector<ExploreReport::Problem>& list) {
        output << title << ": " << list.size() << "\n";
        for (const auto& problem : list)
            output << "  night " << problem.night << " " << OneLine(problem.nodeId) << " ("
                   << OneLine(problem.action) << "): " << OneLine(problem.error)
                   << "\n    path: " << OneLine(FormatPath(problem.path)) << "\n";
    };
    problems("dead ends", report.deadEnds);
    problems("run-time failures", report.failures);
    output << "meters: money " << report.money.lowest << ".." << report.money.highest << ", sanity "
           << report.sanity.lowest << ".." << report.sanity.highest << ", anomaly " << report.anomaly.lowest
           << ".." << report.anomaly.highest << "\n";
    output << (report.Passed() ? "PASSED" : "FAILED") << "\n";
}

Json ExploreJson(const ExploreReport& report, const std::vector<std::string>& files, double seconds) {
    auto goals = [](const std::vector<ExploreReport::Goal>& list) {
        Json array = Json::array();
        for (const auto& goal : list) {
            Json entry = {{"id", goal.id}, {"reached", goal.reached}};
            entry["path"] = goal.reached ? PathJson(goal.path) : Json(nullptr);
            array.push_back(std::move(entry));
        }
        return array;
    };
    auto problems = [](const std::vector<ExploreReport::Problem>& list) {
        Json array = Json::array();
        for (const auto& problem : list)
            array.push_back({{"night", problem.night},
                             {"node", problem.nodeId},
                             {"action", problem.action},
                             {"error", problem.error},
                             {"path", PathJson(problem.path)}});
        return array;
    };
    auto places = [](const std::vector<ExploreReport::Place>& list) {
        Json array = Json::array();
        for (const auto& place : list)
            array.push_back({{"night", place.night}, {"node", place.nodeId}});
        return array;
    };
    auto range = [](const ExploreReport::Range& meter) {
        return Json{{"lowest", meter.lowest}, {"highest", meter.highest}};
    };
    return Json{{"nights", files},
                {"passed", report.Passed()},
                {"complete", report.complete},
                {"states", report.states},
                {"steps", report.steps},
                {"seconds", seconds},
                {"endings", goals(report.endings)},
                {"otherEndings", report.otherEndings},
                {"clues", goals(report.clues)},
                {"otherClues", report.otherClues},
                {"endingNodes", places(report.endingNodes)},
                {"unreachedNodes", places(report.unreachedNodes)},
                {"deadEnds", problems(report.deadEnds)},
                {"failures", problems(report.failures)},
                {"meters",
                 {{"money", range(report.money)},
                  {"sanity", range(report.sanity)},
                  {"anomaly", range(report.anomaly)}}}};
}

int RunExplore(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    auto parsed =
        Parse(arguments, 1, {"--format", "--max-states", "--order"}, "--nights", "--require-complete");
    std::string formatError;
    const bool json = FormatIsJson(parsed, formatError);
    if (!parsed.error.empty() || !formatError.empty())
        return UsageError(errors, parsed.error.empty() ? formatError : parsed.error);
    ExploreOptions options;
    if (auto text = parsed.Option("--max-states")) {
        auto number = Core::Text::TryParseInt32(*text);
        if (!number || *number < 1)
            return UsageError(errors, "--max-states needs a positive number");
        options.maxStates = static_cast<std::size_t>(*number);
    }
    const auto order = parsed.Option("--order").value_or("auto");
    if (order != "auto" && order != "breadth" && order != "coverage")
        return UsageError(errors, "--order is auto, breadth or coverage");
    options.order = order == "coverage"  ? ExploreOrder::Coverage
                    : order == "breadth" ? ExploreOrder::BreadthFirst
                                         : ExploreOrder::Automatic;
    const bool requireComplete = parsed.Option("--require-complete").has_value();
    std::vector<std::string> files = parsed.operands.empty() ? DefaultNights() : parsed.operands;
    if (files.empty())
        return UsageError(errors, "no night files (give --nights FILE...)");
    // Night order is the file names' night numbers when every name has one.
    if (std::all_of(files.begin(), files.end(),
                    [](const auto& file) { return NightFromFileName(file).has_value(); }))
        std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return *NightFromFileName(a) < *NightFromFileName(b);
        });

    std::vector<Narrative::NarrativeDatabase> databases;
    for (const auto& file : files) {
        auto database = ReadValidStory(file, errors);
        if (!database)
            return UsageStatus;
        databases.push_back(std::move(*database));
    }
    std::vector<const Narrative::NarrativeDatabase*> nights;
    for (const auto& database : databases)
        nights.push_back(&database);

    const auto started = std::chrono::steady_clock::now();
    const ExploreReport report = ExploreStory(nights, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (json)
        output << Dump(ExploreJson(report, files, seconds)) << "\n";
    else
        WriteExploreText(report, seconds, output);
    return report.Passed() && (report.complete || !requireComplete) ? 0 : 1;
}

} // namespace

int RunStoryCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                    std::ostream& errors) {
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
    if (command == "explore")
        return RunExplore(arguments, output, errors);
    return UsageError(errors, "unknown command " + command);
}

} // namespace Quietwick::Tools
