/*
 * Checks story files and reports findings with a file, a position and a severity. LintStory takes
 * one night: it scans the text for positions, parses it, and has a Linter turn validation issues
 * and, if asked, run-time checks into findings, with dead ends added from the graph walk.
 * LintNights takes the nights together, since a flag set in one may be tested in another, and can
 * add what a state exploration saw. Both address values by JSON pointer, with indexes that count
 * null entries, and fall back to an enclosing value when a pointer has no position of its own.
 */
#include "Lint/StoryLint.h"

#include "Base/Text.h"
#include "Common/ArchiveIds.h"
#include "Common/StateReferences.h"
#include "Core/GameStateMarkers.h"
#include "Explorer/StoryExplorer.h"
#include "Lint/StoryDeadEnds.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/DialogueVoiceProfileCatalog.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace Quietwick::Tools {

namespace {

using Narrative::ChoiceData;
using Narrative::ConditionList;
using Narrative::EffectList;
using Narrative::EventNode;
using Narrative::IssueSubject;
using Narrative::NarrativeConfigValidator;
using Narrative::NarrativeDatabase;
using Narrative::NarrativeValidationResult;
using Narrative::ValidationSeverity;

// The catalogue names the profiles it derives from a speaker's name so.
constexpr std::string_view HashedProfilePrefix = "guest_";
// What the dialogue box shows of a node's text at the large text size, in UTF-16 units.
constexpr std::size_t DialogueBoxAtLargeText = 80;
// A requirement that answered alike this many times is worth a word.
constexpr std::size_t TellingEvaluations = 10;

// Collects the findings of one file. It owns nothing: the file name, map, options and findings
// list are held by reference and must outlive it, and results go straight into the caller's list
// in the order the checks run.
class Linter {
public:
    Linter(const std::string& file, const JsonSourceMap& map, const LintOptions& options,
           std::vector<LintFinding>& findings)
        : _file(file), _map(map), _options(options), _findings(findings) {}

    void Add(const std::string& pointer, FindingSeverity severity, std::string message) const {
        _findings.push_back(LintFinding{_file, PositionOf(pointer), severity, std::move(message)});
    }

    // The value's position, else that of the closest enclosing value that has one.
    SourcePosition PositionOf(std::string pointer) const {
        // Each round cuts the last segment: /nodes/3/effects/1 becomes /nodes/3/effects, then
        // /nodes/3, /nodes and the empty pointer for the whole document. A pointer that is not
        // empty must therefore start with a slash, or rfind finds nothing to cut and erase throws.
        // If even the root has no position, a default one is returned.
        while (true) {
            if (auto position = _map.ValuePosition(pointer))
                return *position;
            if (pointer.empty())
                return SourcePosition{};
            pointer.erase(pointer.rfind('/'));
        }
    }

    // The game's validation, each issue placed by its subject. Colliding choice keys are
    // only a warning to the game, which must still play the night, but they leave a
    // player stuck, so the author hears of them as an error.
    void CheckValidation(const NarrativeValidationResult& validation) {
        for (const auto& issue : validation.Issues()) {
            // The collision is recognised by the start of its message, so that text and the
            // ChoiceKeyCollision constant have to stay in step.
            const bool blocking = issue.Severity() == ValidationSeverity::Error ||
                                  issue.Message().starts_with(NarrativeConfigValidator::ChoiceKeyCollision);
            const auto severity = blocking ? FindingSeverity::Error : FindingSeverity::Warning;
            const auto& subject = issue.Subject();
            switch (subject.kind) {
            case IssueSubject::Kind::StartNode: {
                // Placed at the key rather than the value, and without the walk outwards: if the
                // map has no startNodeId key, the finding gets a default position.
                auto key = _map.KeyPosition("/startNodeId");
                _findings.push_back(
                    LintFinding{_file, key ? *key : SourcePosition{}, severity, issue.Message()});
                break;
            }
            case IssueSubject::Kind::Node:
                Add("/nodes/" + std::to_string(subject.node), severity, issue.Message());
                break;
            case IssueSubject::Kind::Choice:
                Add("/nodes/" + std::to_string(subject.node) + "/choices/" + std::to_string(subject.choice),
                    severity, issue.Message());
                break;
            case IssueSubject::Kind::Database:
                // An issue about the database as a whole goes to the nodes value, or to the
                // document root when the map has no position for it.
                Add(_map.ValuePosition("/nodes") ? "/nodes" : "", severity, issue.Message());
                break;
            }
        }
    }

    // Goes through the nodes and their choices in file order. Null nodes and choices are skipped
    // but keep their index, so the pointers built here still match the JSON.
    void CheckRunTime(const NarrativeDatabase& database) {
        const std::optional<std::string> marker =
            _options.night ? std::optional<std::string>(Core::GameStateMarkers::NightMarker(*_options.night))
                           : std::nullopt;
        for (std::size_t k = 0; k < database.nodes.size(); ++k) {
            const auto& node = database.nodes[k];
            if (!node)
                continue;
            const std::string pointer = "/nodes/" + std::to_string(k);
            // The marker may stand anywhere in the id. Blank ids are passed over here, and without
            // a night number in the options there is no marker to look for.
            if (marker && !Base::Text::IsBlank(node->id) && node->id.find(*marker) == std::string::npos)
                Add(pointer, FindingSeverity::Error,
                    "node id " + Quote(node->id) + " lacks the night marker " + Quote(*marker));
            CheckRequirements(node->requirements, pointer + "/requirements");
            CheckEffects(node->effects, pointer + "/effects");
            // Without a list of bound portraits this check is off; an empty list would instead
            // flag each node that names a portrait.
            if (_options.boundPortraits && !Base::Text::IsBlank(node->portrait) &&
                std::find(_options.boundPortraits->begin(), _options.boundPortraits->end(), node->portrait) ==
                    _options.boundPortraits->end())
                Add(pointer, FindingSeverity::Warning,
                    "portrait " + Quote(node->portrait) + " is not bound in the Game scene");
            CheckSpeaker(*node, pointer);
            // Exactly 80 units pass and 81 give a warning. A character outside the Basic
            // Multilingual Plane, such as many emoji, counts as two units.
            if (const auto length = Base::Text::Utf16Length(node->text); length > DialogueBoxAtLargeText)
                Add(pointer + "/text", FindingSeverity::Warning,
                    "text of " + std::to_string(length) +
                        " UTF-16 units is longer than the dialogue box shows "
                        "at large text (about " +
                        std::to_string(DialogueBoxAtLargeText) + ")");
            if (!node->choices)
                continue;
            for (std::size_t j = 0; j < node->choices->size(); ++j) {
                const auto& choice = (*node->choices)[j];
                if (!choice)
                    continue;
                const std::string choicePointer = pointer + "/choices/" + std::to_string(j);
                CheckRequirements(choice->requirements, choicePointer + "/requirements");
                CheckEffects(choice->effects, choicePointer + "/effects");
            }
        }
    }

private:
    static std::string Quote(const std::string& text) { return "\"" + text + "\""; }

    static std::string CoreGuestList() {
        std::string list;
        for (auto id : ArchiveIds::CoreGuests())
            list += (list.empty() ? "" : ", ") + std::string(id);
        return list;
    }

    // Speakers outside the cast get a voice derived from a hash of their name; that is
    // meant for minor characters, so it is only noted.
    void CheckSpeaker(const EventNode& node, const std::string& pointer) {
        const auto profile = Systems::DialogueVoiceProfileCatalog::Get(node.speaker);
        if (profile.Id().starts_with(HashedProfilePrefix))
            Add(pointer, FindingSeverity::Note,
                "speaker " + Quote(node.speaker) +
                    " has no voice profile of its own and gets the hashed profile " + profile.Id());
    }

    // Tries each requirement against a default state only to learn whether it can be evaluated;
    // the answer in result is not used. One that cannot be evaluated gets the evaluator's error
    // and no reference check.
    void CheckRequirements(const ConditionList& conditions, const std::string& pointer) {
        const Core::GameState scratch;
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            const std::string entry = pointer + "/" + std::to_string(i);
            const auto* condition = conditions[i] ? &*conditions[i] : nullptr;
            bool result = false;
            std::string error;
            // A null entry is handed over as nullptr, so the dereference after this block relies
            // on TryEvaluate returning false for it.
            if (!Narrative::ConditionEvaluator::TryEvaluate(condition, &scratch, result, error)) {
                Add(entry, FindingSeverity::Error, error);
                continue;
            }
            CheckReferences(FindReferences(*condition), entry);
        }
    }

    void CheckEffects(const EffectList& effects, const std::string& pointer) {
        for (std::size_t i = 0; i < effects.size(); ++i) {
            const std::string entry = pointer + "/" + std::to_string(i);
            const auto* effect = effects[i] ? &*effects[i] : nullptr;
            // Each effect gets a new state, because executing one can change it: with a shared
            // state an earlier effect could decide whether a later one succeeds.
            Core::GameState scratch;
            auto applied = Narrative::EffectExecutor::Execute(effect, &scratch);
            if (!applied.Success()) {
                Add(entry, FindingSeverity::Error, applied.Error());
                continue;
            }
            CheckReferences(FindReferences(*effect), entry);
        }
    }

    // An unknown clue or ending is an error, a relation outside the core guests only a warning.
    // Flags are not looked up here; LintNights checks whether they are tested.
    void CheckReferences(const StateReferences& references, const std::string& pointer) {
        for (const auto& id : references.clues)
            if (!ArchiveIds::IsClue(id))
                Add(pointer, FindingSeverity::Error, "clue id " + Quote(id) + " is not named by the archive");
        for (const auto& id : references.endings)
            if (!ArchiveIds::IsEnding(id))
                Add(pointer, FindingSeverity::Error,
                    "ending id " + Quote(id) + " is not named by the archive");
        for (const auto& id : references.relations)
            if (!ArchiveIds::IsCoreGuest(id))
                Add(pointer, FindingSeverity::Warning,
                    "relation id " + Quote(id) + " is not one of the core guests " + CoreGuestList());
    }

    const std::string& _file;
    const JsonSourceMap& _map;
    const LintOptions& _options;
    std::vector<LintFinding>& _findings;
};

// Where an effect or requirement sits in its night's file.
struct Place {
    // Index into the sources, counted from zero, not the night's number.
    std::size_t night;
    std::string pointer;
};

// Builds the JSON pointer of one list entry: node 3, choice 1, list "effects" and index 0 give
// /nodes/3/choices/1/effects/0, and without a choice /nodes/3/effects/0.
std::string ListPointer(std::size_t node, std::optional<std::size_t> choice, const char* list,
                        std::size_t index) {
    std::string pointer = "/nodes/" + std::to_string(node);
    if (choice)
        pointer += "/choices/" + std::to_string(*choice);
    return pointer + "/" + list + "/" + std::to_string(index);
}

// Calls visit(place, requirements, effects) for every node and choice of the nights.
template <typename Visit>
void ForEachStep(const std::vector<const NarrativeDatabase*>& nights, Visit visit) {
    // Goes by night, then by node, with a node before its own choices. LintNights keeps the first
    // place it sees for an id, so this order decides where the finding lands.
    for (std::size_t n = 0; n < nights.size(); ++n)
        for (std::size_t k = 0; k < nights[n]->nodes.size(); ++k) {
            const auto& node = nights[n]->nodes[k];
            if (!node)
                continue;
            // An empty choice index marks the node's own lists.
            visit(n, k, std::optional<std::size_t>{}, node->requirements, node->effects);
            if (node->choices)
                for (std::size_t j = 0; j < node->choices->size(); ++j)
                    if (const auto& choice = (*node->choices)[j])
                        visit(n, k, std::optional<std::size_t>{j}, choice->requirements, choice->effects);
        }
}

} // namespace

// Without a parsed database there is one finding and nothing else runs. Otherwise the validation's
// findings come first, then the run-time checks and the dead ends if the options ask for them.
std::vector<LintFinding> LintStory(const std::string& file, std::string_view text,
                                   const LintOptions& options) {
    std::vector<LintFinding> findings;
    JsonSourceMap map;
    SourcePosition faultPosition;
    // The scan supplies positions and the parse the story, so the two can fail separately.
    // faultPosition is used only when the scan fails; text that scans but gives no story is
    // reported at a default position.
    const bool scanned = map.TryScan(text, faultPosition);

    std::optional<NarrativeDatabase> database;
    std::optional<NarrativeValidationResult> validation;
    std::string error;
    // The return value is left aside and database decides instead, so a night that yields one
    // despite a failed result still has its issues reported.
    Narrative::NarrativeConfigService::TryParse(text, database, validation, error);
    if (!database) {
        findings.push_back(LintFinding{file, scanned ? SourcePosition{} : faultPosition,
                                       FindingSeverity::Error,
                                       error.empty() ? "no story in the file" : error});
        return findings;
    }
    Linter linter(file, map, options, findings);
    if (validation)
        linter.CheckValidation(*validation);
    if (options.runTimeChecks) {
        linter.CheckRunTime(*database);
        // A null node is neither the start nor the target of a link in FindDeadEnds, so its index
        // is not returned and the dereference below holds.
        for (const std::size_t node : FindDeadEnds(*database)) {
            linter.Add("/nodes/" + std::to_string(node), FindingSeverity::Error,
                       "no path from node \"" +
                           Base::Text::EscapeControlCharacters(database->nodes[node]->id) +
                           "\" reaches the end of the night (a loop with no way out)");
        }
    }
    return findings;
}

// Compares what effects write with what requirements test across the nights. If one night fails to
// parse or scan, the result is empty: the absent night could hold the very test that makes a flag
// look unused.
std::vector<LintFinding> LintNights(const std::vector<StorySource>& sources,
                                    const NightsLintOptions& options) {
    std::vector<LintFinding> findings;
    std::vector<NarrativeDatabase> databases;
    std::vector<JsonSourceMap> maps(sources.size());
    for (std::size_t n = 0; n < sources.size(); ++n) {
        std::optional<NarrativeDatabase> database;
        std::optional<NarrativeValidationResult> validation;
        std::string error;
        SourcePosition ignored;
        if (!Narrative::NarrativeConfigService::TryParse(sources[n].text, database, validation, error) ||
            !maps[n].TryScan(sources[n].text, ignored))
            return findings; // a night that cannot be played has its own findings
        // One push for each source keeps databases, maps and sources on the same index, which
        // Place::night relies on.
        databases.push_back(std::move(*database));
    }
    // The pointers are taken only once databases is full, because push_back can move its elements.
    std::vector<const NarrativeDatabase*> nights;
    for (const auto& database : databases)
        nights.push_back(&database);
    // Uses the same walk outwards as Linter::PositionOf, but picks the map and the file name by
    // the night of the place.
    auto add = [&](const Place& place, std::string message,
                   FindingSeverity severity = FindingSeverity::Warning) {
        std::string pointer = place.pointer;
        std::optional<SourcePosition> position;
        while (!(position = maps[place.night].ValuePosition(pointer)) && !pointer.empty())
            pointer.erase(pointer.rfind('/'));
        findings.push_back(LintFinding{sources[place.night].file, position.value_or(SourcePosition{}),
                                       severity, std::move(message)});
    };

    // Flags and clues written by effects, and the ids requirements test.
    std::map<std::string, Place> flagsSet, cluesUnlocked;
    std::set<std::string> flagsTested, cluesTested;
    // One pass gathers both sides before anything is compared, so a flag set in a late night and
    // tested in an earlier one still counts as tested.
    ForEachStep(nights, [&](std::size_t n, std::size_t k, std::optional<std::size_t> j,
                            const ConditionList& conditions, const EffectList& effects) {
        for (const auto& condition : conditions)
            if (condition) {
                const auto references = FindReferences(*condition);
                flagsTested.insert(references.flags.begin(), references.flags.end());
                cluesTested.insert(references.clues.begin(), references.clues.end());
            }
        for (std::size_t i = 0; i < effects.size(); ++i)
            if (effects[i]) {
                const auto references = FindReferences(*effects[i]);
                const Place place{n, ListPointer(k, j, "effects", i)};
                // try_emplace keeps the first place: an id written by three effects gives one
                // finding, at the first of them.
                for (const auto& id : references.flags)
                    flagsSet.try_emplace(id, place);
                for (const auto& id : references.clues)
                    cluesUnlocked.try_emplace(id, place);
            }
    });
    // The game itself reads these.
    const std::set<std::string> readByTheGame{Core::GameStateMarkers::ChapterReplayFlag,
                                              Core::GameStateMarkers::GameCompleteFlag};
    // A flag is let through if a requirement tests it, if it is in readByTheGame, or if its id
    // ends in _complete. Clues, in the next loop, have only the first of these ways.
    for (const auto& [id, place] : flagsSet)
        if (!flagsTested.contains(id) && !readByTheGame.contains(id) && !id.ends_with("_complete"))
            add(place, "flag \"" + id + "\" is set here but no requirement of these nights tests it");
    for (const auto& [id, place] : cluesUnlocked)
        if (!cluesTested.contains(id))
            add(place, "clue \"" + id + "\" is unlocked here but no requirement of these nights tests it");

    // What the explorer saw: requirements that answered alike in every state it tried. Only
    // a search of every state proves it; from a sample it is a note, not a warning.
    if (options.exploreStates > 0) {
        // A fifth of the states, by integer division, goes to breadthFirstStates: 1000 gives 200
        // and 4 gives 0. Recording is switched on because the loop below works from
        // report.requirements.
        ExploreOptions explore;
        explore.maxStates = options.exploreStates;
        explore.breadthFirstStates = options.exploreStates / 5;
        explore.recordRequirements = true;
        const auto report = ExploreStory(nights, explore);
        const std::string seen =
            report.complete ? "every state of the game"
                            : "the first " + std::to_string(report.states) + " states the explorer saw";
        for (const auto& requirement : report.requirements) {
            const std::size_t evaluations = requirement.held + requirement.failed;
            // Only one-sided results with enough evaluations go on: 12 held and 0 failed is
            // reported, 9 and 0 is too few, and 12 and 1 shows that the requirement can go either
            // way. Past this line exactly one of the two counts is zero.
            if (evaluations < TellingEvaluations || (requirement.held > 0 && requirement.failed > 0))
                continue;
            // The report counts nights from 1 and the vector from 0, so night 2 is nights[1].
            const std::size_t n = static_cast<std::size_t>(requirement.night - 1);
            // The dereferences here and below rely on the report naming only nodes, choices and
            // requirements that are present, in the same databases that were handed to
            // ExploreStory.
            const auto& node = *nights[n]->nodes[requirement.node];
            const auto& conditions =
                requirement.choice ? (*node.choices)[*requirement.choice]->requirements : node.requirements;
            const auto& condition = *conditions[requirement.index];
            const std::string written = "requirement \"" + condition.target + " " + condition.operation +
                                        (condition.value.empty() ? "" : " " + condition.value) + "\"";
            const Place place{
                n, ListPointer(requirement.node, requirement.choice, "requirements", requirement.index)};
            // With one count at zero, failed == 0 means the requirement held each time, so it
            // blocks nothing; otherwise it held in no evaluation and what it guards stayed shut.
            add(place,
                requirement.failed == 0
                    ? written + " held in all " + std::to_string(evaluations) + " evaluations in " + seen +
                          ": it never gates"
                    : written + " never held in " + std::to_string(evaluations) + " evaluations in " + seen,
                report.complete ? FindingSeverity::Warning : FindingSeverity::Note);
        }
    }
    return findings;
}

// Takes the last run of digits in the file name without its extension. For night2.json both last
// and first are 5 and the result is 2; night2_v10.json gives 10, not 2.
std::optional<int> NightFromFileName(std::string_view path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    auto last = stem.find_last_of("0123456789");
    if (last == std::string::npos)
        return std::nullopt;
    auto first = stem.find_last_not_of("0123456789", last);
    // With no other character before the run, the name starts with it, as in 12.json, and first is
    // 0.
    first = first == std::string::npos ? 0 : first + 1;
    // Digits alone are not enough: a run that TryParseInt32 does not accept gives no night.
    auto night = Base::Text::TryParseInt32(std::string_view(stem).substr(first, last - first + 1));
    if (!night)
        return std::nullopt;
    return *night;
}

// A path that is not a directory gives nullopt rather than an empty list, so a caller can tell a
// folder that is not there from one without portraits. An id is the file name without .svg; the
// comparison is case-sensitive, so a file ending in .SVG is left out.
std::optional<std::vector<std::string>> ReadBoundPortraits(const std::string& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".svg")
            ids.push_back(entry.path().stem().string());
    }
    // directory_iterator gives entries in no specified order, so sorting makes the result
    // repeatable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Error shares the default branch, so a severity added later would print as "error" until it gets
// a case of its own.
const char* SeverityName(FindingSeverity severity) {
    switch (severity) {
    case FindingSeverity::Note:
        return "note";
    case FindingSeverity::Warning:
        return "warning";
    default:
        return "error";
    }
}

// Puts a finding on one line as file:line:column: severity: message, for example night2.json:14:7:
// warning: and then the text. The message is added as it stands, so a line break inside it would
// split the line.
std::string FormatFinding(const LintFinding& finding) {
    return finding.file + ":" + std::to_string(finding.position.line) + ":" +
           std::to_string(finding.position.column) + ": " + SeverityName(finding.severity) + ": " +
           finding.message;
}

} // namespace Quietwick::Tools
