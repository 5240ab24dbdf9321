/*
 * Searches the story nights for whether chosen targets can be reached, and reports the answers as
 * text or JSON. RunExplore turns the arguments into TargetOptions, parses each night file into a
 * database and passes pointers to those databases to AnswerTargets. The TargetReport that comes
 * back feeds the optional trails file first and then one of the two report writers. Bad arguments
 * or an unreadable night end with UsageStatus before any search; after it, the status is 0 when
 * the report passed, and 1 when it did not or the trails could not be written.
 */
#include "Base/Text.h"
#include "Commands/CommandLine.h"
#include "Common/ReportText.h"
#include "Common/StoryFiles.h"
#include "Explorer/StoryExplorer.h"
#include "Explorer/StoryTargets.h"
#include "Lint/StoryLint.h"
#include "Narrative/NarrativeConfigService.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

namespace Quietwick::Tools {

namespace {

// Returns the parsed night, or nullopt after writing the reason to errors, so the caller only has
// to stop. File names and messages go through OneLine to keep each error on a single line.
std::optional<Narrative::NarrativeDatabase> ReadValidStory(const std::string& file, std::ostream& errors) {
    const auto read = StoryFiles::ReadText(file);
    if (!read) {
        errors << OneLine(file) << ": error: " << OneLine(read.Message()) << "\n";
        return std::nullopt;
    }
    const std::string& text = *read;
    std::string error;
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    if (Narrative::NarrativeConfigService::TryParse(text, database, validation, error))
        return database;
    // Parsing failed. When it got as far as a validation result, the linter is run over the same
    // text to list findings with their places, without its run-time checks; the parser's own error
    // follows as the last line in either case.
    LintOptions options;
    options.runTimeChecks = false;
    if (validation)
        for (const auto& finding : LintStory(file, text, options))
            errors << OneLine(FormatFinding(finding)) << "\n";
    errors << OneLine(file) << ": error: " << OneLine(error) << "\n";
    return std::nullopt;
}

// The path is relative to the working directory. A missing directory sets the error code and gives
// an empty loop, so the caller sees no files and reports a usage error. Directory order is
// unspecified, which is why RunExplore sorts by night number afterwards.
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

// One entry per night of the path. "upgrade" is always present and null when none was taken, while
// "replay" appears only when true, so readers must treat its absence as false.
Json PathJson(const StoryPath& path) {
    Json nights = Json::array();
    for (const auto& night : path) {
        Json entry = {{"night", night.night}, {"choices", night.choices}};
        entry["upgrade"] = night.upgrade ? Json(*night.upgrade) : Json(nullptr);
        if (night.replay)
            entry["replay"] = true;
        nights.push_back(std::move(entry));
    }
    return nights;
}

Json ProblemsJson(const std::vector<ExploreReport::Problem>& list) {
    Json array = Json::array();
    for (const auto& problem : list)
        array.push_back({{"night", problem.night},
                         {"node", problem.nodeId},
                         {"action", problem.action},
                         {"error", problem.error},
                         {"path", PathJson(problem.path)}});
    return array;
}

std::string Seconds(double seconds) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(seconds < 10 ? 3 : 1);
    text << seconds << " s";
    return text.str();
}

// Counts in units of 1024 * 1024 bytes, so 1572864 bytes print as "1.5 MB".
std::string Megabytes(std::size_t bytes) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MB";
    return text.str();
}

// The process's resident memory now and at its peak, from /proc; 0 where there is none.
std::size_t ResidentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) {
            // Skips the field name, so field must include its colon; the stream then skips the
            // padding. "VmRSS:   2048 kB" reads 2048, and the unit is left unread because the file
            // counts in kB, giving 2097152 bytes.
            std::istringstream fields(line.substr(std::string_view(field).size()));
            std::size_t kilobytes = 0;
            fields >> kilobytes;
            return kilobytes * 1024;
        }
    return 0;
}

// The first four add up to the number of targets. unexpected is counted apart from them and
// overlaps: a refuted goal can add to both refuted and unexpected.
struct AnswerCounts {
    std::size_t reached{0}, refuted{0}, exhausted{0}, unknown{0}, unexpected{0};
};

AnswerCounts Count(const TargetReport& report) {
    AnswerCounts counts;
    for (const auto& answer : report.targets) {
        // The conditional picks the counter to increment; an answer that is none of the first
        // three lands in unknown.
        ++(answer.answer == Answer::Reached     ? counts.reached
           : answer.answer == Answer::Refuted   ? counts.refuted
           : answer.answer == Answer::Exhausted ? counts.exhausted
                                                : counts.unknown);
        counts.unexpected += answer.expected ? 0 : 1;
    }
    return counts;
}

// Writes the summary of the full search, then the targets grouped by kind, the problems seen, the
// meter ranges and the totals. nightCount is the number of nights loaded, which can exceed
// full.nights, the number the exhaustive search covered.
void WriteExploreText(const TargetReport& report, std::size_t nightCount, std::size_t threads,
                      std::ostream& output) {
    output << "explore: " << nightCount << " nights, " << report.targets.size() << " targets\n";
    const auto& full = report.exhaustive;
    if (full.nights > 0) {
        // The wording depends on completeness: only a finished search with empty lists may say
        // that no dead end or failure can occur. A search stopped at the state limit says that
        // more may exist, even when it found none.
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
    // Indexed by the numeric value of Target::Kind, so the names must keep the order of that enum;
    // a new kind needs an entry here and a higher loop limit, or its targets would be missing from
    // the listing.
    const char* sections[] = {"endings", "clues", "flags", "nodes"};
    for (int kind = 0; kind < 4; ++kind) {
        std::vector<const TargetAnswer*> answers;
        for (const auto& answer : report.targets)
            if (static_cast<int>(answer.target.kind) == kind)
                answers.push_back(&answer);
        if (answers.empty())
            continue;
        output << sections[kind] << ":\n";
        for (const auto* answer : answers) {
            output << "  " << std::left << std::setw(10) << AnswerName(answer->answer) << std::right
                   << (answer->expected ? "" : "(UNEXPECTED) ") << OneLine(answer->target.Name());
            // Time, states and memory are printed only when states were spent on this target. With
            // none, the line names what gave the answer instead, if the report says.
            if (answer->states > 0)
                output << "  " << Seconds(answer->seconds) << ", " << Thousands(answer->states) << " states, "
                       << Megabytes(answer->bytes);
            if (!answer->by.empty() && answer->states == 0)
                output << "  (" << answer->by << ")";
            // A reached target whose first-run answer differs was found only with a chapter replay
            // in its path, so it is marked, as a player would not meet it on a first playthrough.
            if (answer->answer == Answer::Reached && answer->firstRun != Answer::Reached)
                output << "  ONLY THROUGH CHAPTER REPLAY (first run: " << AnswerName(answer->firstRun) << ")";
            // Node targets leave out the path to keep the text short; the JSON report carries it
            // for them too.
            if (answer->answer == Answer::Reached && answer->target.kind != Target::Kind::Node)
                output << "\n      " << OneLine(FormatPath(answer->path));
            // Only answers other than reached have a reason printed, since for a reached target
            // the path is the evidence.
            if (answer->answer != Answer::Reached)
                output << "\n      " << OneLine(answer->reason);
            output << "\n";
        }
    }
    // The count is printed even for an empty list, so a reader can tell that nothing was seen from
    // a section that was left out.
    auto problems = [&](const char* title, const std::vector<ExploreReport::Problem>& list) {
        output << title << " seen: " << list.size() << "\n";
        for (const auto& problem : list)
            output << "  night " << problem.night << " " << OneLine(problem.nodeId) << " ("
                   << OneLine(problem.action) << "): " << OneLine(problem.error)
                   << "\n    path: " << OneLine(FormatPath(problem.path)) << "\n";
    };
    problems("dead ends", report.deadEnds);
    problems("run-time failures", report.failures);
    // The ranges come from the exhaustive search alone, so they are skipped when it covered no
    // night.
    if (full.nights > 0)
        output << "meters in nights 1-" << full.nights << ": money " << full.money.lowest << ".."
               << full.money.highest << ", sanity " << full.sanity.lowest << ".." << full.sanity.highest
               << ", anomaly " << full.anomaly.lowest << ".." << full.anomaly.highest << "\n";
    const auto counts = Count(report);
    // The peak is read at this moment, so it covers the whole process up to here, parsing and
    // search included.
    output << report.targets.size() << " targets: " << counts.reached << " reached, " << counts.refuted
           << " refuted, " << counts.exhausted << " exhausted, " << counts.unknown << " unknown; "
           << Thousands(report.states) << " states in " << Seconds(report.seconds) << ", peak memory "
           << Megabytes(ResidentBytes("VmHWM:")) << "\n";
    if (report.Passed())
        output << "every target answered as expected; no dead end or run-time failure seen\n";
    else
        output << "FAILED: " << counts.unexpected << " unexpected answer(s) (" << counts.unknown
               << " unknown within the budget), " << report.deadEnds.size() << " dead end(s), "
               << report.failures.size() << " run-time failure(s)\n";
}

// Holds the same results as the text report for other programs to read, with raw numbers in place
// of formatted ones. It also adds details the text leaves out, such as the steps, the exits and
// the unreached nodes.
Json ExploreJson(const TargetReport& report, const std::vector<std::string>& files,
                 const TargetOptions& options) {
    const auto& full = report.exhaustive;
    auto range = [](const ExploreReport::Range& meter) {
        return Json{{"lowest", meter.lowest}, {"highest", meter.highest}};
    };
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
        // Exactly one of path and reason is filled: a reached target has its path and a null
        // reason, and the other answers have the reverse.
        entry["path"] = answer.answer == Answer::Reached ? PathJson(answer.path) : Json(nullptr);
        entry["reason"] = answer.answer == Answer::Reached ? Json(nullptr) : Json(answer.reason);
        targets.push_back(std::move(entry));
    }
    const auto counts = Count(report);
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
    for (const auto& answer : report.targets)
        if (answer.answer == Answer::Reached && (answer.target.kind == Target::Kind::Ending ||
                                                 (clues && answer.target.kind == Target::Kind::Clue)))
            trails.push_back({{"target", answer.target.Name()}, {"path", PathJson(answer.path)}});
    // Only the file names are kept, so "assets/narrative/night1.json" becomes "night1.json" and
    // the trails do not depend on where the nights were read from.
    Json names = Json::array();
    for (const auto& file : files)
        names.push_back(std::filesystem::path(file).filename().string());
    return Json{{"nights", names}, {"trails", trails}};
}

// Gives nullopt both for an absent option and for a bad one; only the latter sets error. Callers
// therefore keep their default on nullopt and must check error before going on.
std::optional<std::size_t> PositiveNumber(const Arguments& parsed, const std::string& name,
                                          std::string& error) {
    auto text = parsed.Option(name);
    if (!text)
        return std::nullopt;
    auto number = Base::Text::TryParseInt32(*text);
    // Zero and negatives are refused here, which also makes the cast to an unsigned size lossless.
    if (!number || *number < 1) {
        error = name + " needs a positive number";
        return std::nullopt;
    }
    return static_cast<std::size_t>(*number);
}

} // namespace

int RunExplore(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors,
               bool progressToErrors) {
    auto parsed = Parse(arguments, 1,
                        {"--format", "--max-states", "--budget-seconds", "--goal", "--expect-unreachable",
                         "--exhaustive-nights", "--threads", "--write-trails"},
                        "--nights", {"--trail-clues", "--require-first-run"});
    const auto format = FormatIsJson(parsed);
    // A parse error goes first, because the format may be unset or wrong merely as a result of the
    // arguments being cut short.
    if (!parsed.error.empty() || !format)
        return UsageError(errors, parsed.error.empty() ? format.Message() : parsed.error);
    const bool json = *format;
    std::string error;
    TargetOptions options;
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1. The
    // default is capped at 4, so 0 gives 1, 2 gives 2 and 16 gives 4; --threads replaces it
    // without this cap.
    options.threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    if (auto number = PositiveNumber(parsed, "--max-states", error))
        options.maxStates = *number;
    options.requireFirstRun = parsed.Option("--require-first-run").has_value();
    if (auto number = PositiveNumber(parsed, "--threads", error))
        options.threads = *number;
    // Parsed here and not by PositiveNumber because 0 is a valid number of nights.
    if (auto text = parsed.Option("--exhaustive-nights")) {
        auto number = Base::Text::TryParseInt32(*text);
        if (!number || *number < 0)
            error = "--exhaustive-nights needs a number of nights from 0";
        else
            options.exhaustiveNights = static_cast<std::size_t>(*number);
    }
    if (auto text = parsed.Option("--budget-seconds")) {
        char* end = nullptr;
        const double seconds = std::strtod(text->c_str(), &end);
        // The whole text must be consumed, so "30s" is refused. Writing the test as !(seconds > 0)
        // also refuses NaN, which seconds <= 0 would let through.
        if (text->empty() || *end != '\0' || !(seconds > 0))
            error = "--budget-seconds needs a positive number of seconds";
        else
            options.budgetSeconds = seconds;
    }
    // Walks the raw options because both flags may be repeated, where Option would return just the
    // last value. The goals keep their command-line order.
    for (const auto& [flag, text] : parsed.options) {
        if (flag != "--goal" && flag != "--expect-unreachable")
            continue;
        auto target = ParseTarget(text);
        if (!target) {
            error = flag + " takes ending:ID, clue:ID, flag:ID or node:NIGHT:ID, not " + text;
            break;
        }
        (flag == "--goal" ? options.goals : options.expectUnreachable).push_back(*target);
    }
    // One check covers the option errors above: a later one may replace the message, but none of
    // the steps clears it.
    if (!error.empty())
        return UsageError(errors, error);
    // Files given bare and files after --nights both end up in operands, so the two forms work
    // alike.
    std::vector<std::string> files = parsed.operands;
    if (files.empty())
        files = DefaultNights();
    if (files.empty())
        return UsageError(errors, "no night files (give --nights FILE...)");
    // Night order is the file names' night numbers when every name has one.
    if (std::all_of(files.begin(), files.end(),
                    [](const auto& file) { return NightFromFileName(file).has_value(); }))
        std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            // Compares numbers, not text, so night 10 comes after night 2. The dereferences rely
            // on the check above that every name has a number, and the stable sort keeps files
            // with equal numbers in the order given.
            return *NightFromFileName(a) < *NightFromFileName(b);
        });

    std::vector<Narrative::NarrativeDatabase> databases;
    for (const auto& file : files) {
        auto database = ReadValidStory(file, errors);
        if (!database)
            return UsageStatus;
        databases.push_back(std::move(*database));
    }
    // The pointers are collected in a second loop, after databases has stopped growing; taken
    // during the first, they would dangle once push_back moved the elements. databases must also
    // outlive the search.
    std::vector<const Narrative::NarrativeDatabase*> nights;
    for (const auto& database : databases)
        nights.push_back(&database);

    if (progressToErrors)
        options.progress = [&errors](const TargetProgress& progress) {
            // The rate is 0 until some time has passed, which avoids dividing by zero on an early
            // call.
            const double rate =
                progress.seconds > 0 ? static_cast<double>(progress.states) / progress.seconds : 0;
            // The carriage return and the escape sequence clear the current terminal line, so each
            // update overwrites the last. The flush is needed because no newline is written.
            errors << "\r\033[K[" << progress.index << "/" << progress.count << "] " << progress.what << "  "
                   << Thousands(progress.states) << " states  " << Thousands(static_cast<std::size_t>(rate))
                   << " states/s  " << Megabytes(ResidentBytes("VmRSS:")) << std::flush;
        };
    const TargetReport report = AnswerTargets(nights, options);
    // Wipes the last progress line so that later messages start on a clean line.
    if (progressToErrors)
        errors << "\r\033[K" << std::flush;
    // Trails are written whether or not the report passed. If the path is refused or the write
    // fails, the command returns 1 and prints no report.
    if (auto trails = parsed.Option("--write-trails")) {
        auto written = CheckOutput(*trails);
        if (written)
            written = StoryFiles::WriteText(
                *trails, Dump(TrailsJson(report, files, parsed.Option("--trail-clues").has_value())) + "\n");
        if (!written) {
            errors << *trails << ": error: " << written.Message() << "\n";
            return 1;
        }
    }
    // The report goes to output while progress and errors go to errors, so redirected JSON stays
    // parseable.
    if (json)
        output << Dump(ExploreJson(report, files, options)) << "\n";
    else
        WriteExploreText(report, nights.size(), options.threads, output);
    return report.Passed() ? 0 : 1;
}

} // namespace Quietwick::Tools
