/*
 * Checks story files and gathers every result in one list of findings, which is printed as text or
 * JSON at the end. Each file is first linted alone, and its text is kept for the checks that need
 * several nights. When the files form a complete run of nights, they are also checked as a game,
 * with their staging and declared facts. Sound cues and compatibility with an older release are
 * checked whether or not they do. A file that cannot be read becomes an error finding, so the
 * other checks still run.
 */
#include "Base/Text.h"
#include "Commands/CommandLine.h"
#include "Common/StoryFiles.h"
#include "Lint/KnowledgeLint.h"
#include "Lint/SoundCueLint.h"
#include "Lint/StagingLint.h"
#include "Lint/StoryCompat.h"
#include "Lint/StoryLint.h"

#include <filesystem>

namespace Quietwick::Tools {

// The sound cue map named by --sounds, or sounds.json beside the first file, checked
// against the night files given and the clips the build rendered.
void LintSoundCueFile(const Arguments& parsed, const std::vector<std::string>& texts,
                      std::vector<LintFinding>& findings) {
    // The caller must have at least one operand, since front() is taken here, and texts must run
    // parallel to the operands.
    const std::filesystem::path beside =
        std::filesystem::path(parsed.operands.front()).parent_path() / "sounds.json";
    std::error_code missing;
    const std::optional<std::string> named = parsed.Option("--sounds");
    // A missing default map is skipped silently, but a missing file named by --sounds goes on to
    // the read and is reported. The error_code overload keeps exists from throwing.
    if (!named && !std::filesystem::exists(beside, missing))
        return;
    const std::string file = named.value_or(beside.string());
    const auto read = StoryFiles::ReadText(file);
    if (!read) {
        findings.push_back(
            LintFinding{file, {}, FindingSeverity::Error, "cannot read the file: " + read.Message()});
        return;
    }
    const std::string& text = *read;
    std::vector<StorySource> nights;
    for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
        const auto number = NightFromFileName(parsed.operands[i]);
        // The number sizes the vector below, so the cap of 99 keeps a file name with a huge number
        // from forcing a huge allocation.
        if (!number || *number < 1 || *number > 99)
            continue;
        if (nights.size() < static_cast<std::size_t>(*number))
            nights.resize(static_cast<std::size_t>(*number));
        // Slot number - 1 holds the night, whatever the order of the files. Given only night3, the
        // vector has three entries and the first two stay default. If two files share a number,
        // the later one wins.
        nights[static_cast<std::size_t>(*number - 1)] = StorySource{parsed.operands[i], texts[i]};
    }
    const std::string clips = parsed.Option("--sound-clips").value_or(QUIETWICK_BUILT_SOUND_DIR);
    auto found = LintSoundCues(file, text, nights, ReadSoundClipIds(clips));
    findings.insert(findings.end(), found.begin(), found.end());
}

int RunLint(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    auto parsed = Parse(arguments, 1,
                        {"--night", "--portraits", "--format", "--explore-states", "--facts", "--against",
                         "--migrations", "--sounds", "--sound-clips", "--staging"});
    const auto format = FormatIsJson(parsed);
    // The format is tested before it is dereferenced, and a parse error takes precedence over a
    // bad format in the message.
    if (!parsed.error.empty() || !format)
        return UsageError(errors, parsed.error.empty() ? format.Message() : parsed.error);
    const bool json = *format;
    if (parsed.operands.empty())
        return UsageError(errors, "lint needs at least one file");
    std::optional<int> night;
    if (auto text = parsed.Option("--night")) {
        auto number = Base::Text::TryParseInt32(*text);
        if (!number || *number < 1)
            return UsageError(errors, "--night needs a night number from 1");
        night = *number;
    }
    NightsLintOptions nightsOptions;
    // Zero is accepted here, unlike for --night, because it turns the exploration off.
    if (auto text = parsed.Option("--explore-states")) {
        auto number = Base::Text::TryParseInt32(*text);
        if (!number || *number < 0)
            return UsageError(errors, "--explore-states needs a number of states from 0");
        nightsOptions.exploreStates = static_cast<std::size_t>(*number);
    }

    std::vector<LintFinding> findings;
    // Sized up front so that texts[i] always belongs to operands[i]. A file that fails to read
    // leaves its entry empty.
    std::vector<std::string> texts(parsed.operands.size());
    bool allRead = true;
    for (std::size_t i = 0; i < parsed.operands.size(); ++i) {
        const auto& file = parsed.operands[i];
        auto read = StoryFiles::ReadText(file);
        if (!read) {
            findings.push_back(
                LintFinding{file, {}, FindingSeverity::Error, "cannot read the file: " + read.Message()});
            allRead = false;
            continue;
        }
        // The text is moved into texts, which outlives the loop, and the reference avoids a second
        // copy for the lint below.
        std::string& text = texts[i] = std::move(read).Value();
        LintOptions options;
        // --night applies to every file given. Without it, each file takes the number in its own
        // name, if there is one.
        options.night = night ? night : NightFromFileName(file);
        // The default folder is a sibling of the one holding the file: narrative/night1.json looks
        // in portraits, not in narrative/portraits.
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
    bool isGame = allRead && parsed.operands.size() >= 2;
    for (std::size_t i = 0; i < parsed.operands.size() && isGame; ++i) {
        const auto number = NightFromFileName(parsed.operands[i]);
        // With as many slots as files, a number in range and a free slot for each file mean that
        // nights 1 to N are all there exactly once. For two files, night1 and night3 fail because
        // 3 is above 2, and two files numbered 1 fail because the slot is taken. The first failure
        // ends the loop, leaving game partly filled, so it may be used only while isGame holds.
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
        std::error_code missing;
        // As with the sound map, an absent default is no error, but a file named by --staging must
        // be readable.
        if (std::filesystem::exists(stagingFile, missing) || parsed.Option("--staging")) {
            if (const auto stagingText = StoryFiles::ReadText(stagingFile); !stagingText) {
                findings.push_back(LintFinding{stagingFile,
                                               {},
                                               FindingSeverity::Error,
                                               "cannot read the file: " + stagingText.Message()});
            } else {
                auto staged = LintStaging(
                    {stagingFile, *stagingText, game, (folder / "..").lexically_normal().string()});
                findings.insert(findings.end(), staged.begin(), staged.end());
            }
        }
    }
    LintSoundCueFile(parsed, texts, findings);
    if (auto factsFile = parsed.Option("--facts")) {
        // Asking for --facts without a full set of nights is an error finding, not a silent skip,
        // so the run cannot pass with that check left out.
        if (!isGame) {
            findings.push_back(LintFinding{*factsFile,
                                           {},
                                           FindingSeverity::Error,
                                           "--facts needs the nights together: files night1 to nightN"});
        } else if (const auto factsText = StoryFiles::ReadText(*factsFile, StoryFiles::MaxScriptBytes);
                   !factsText) {
            findings.push_back(LintFinding{
                *factsFile, {}, FindingSeverity::Error, "cannot read the file: " + factsText.Message()});
        } else {
            // The reader gets findings as well, so problems in the facts file can join the same
            // report before the nights are checked.
            const auto facts = ReadStoryFacts(*factsFile, *factsText, findings);
            auto found = LintKnowledge(game, *factsFile, facts);
            findings.insert(findings.end(), found.begin(), found.end());
        }
    }
    if (auto against = parsed.Option("--against")) {
        std::vector<CompatFinding> compat;
        std::string error;
        if (!TryCheckAgainst(*against, parsed.operands, parsed.Option("--migrations").value_or(""), compat,
                             error))
            findings.push_back(LintFinding{*against, {}, FindingSeverity::Error, "cannot compare: " + error});
        // This runs after a failed comparison too, so anything already gathered in compat is kept
        // beside the error.
        for (auto& finding : compat)
            findings.push_back(std::move(finding.finding));
    }

    // Indexed by the numeric value of FindingSeverity: 0 is notes, 1 warnings and 2 errors.
    // Reordering that enum or adding a value means changing this array and the reads below.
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
    // Only errors fail the run. Three warnings and no error still return 0.
    return counts[2] > 0 ? 1 : 0;
}

} // namespace Quietwick::Tools
