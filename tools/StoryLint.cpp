/*
 * Checks the JSON text of a story and returns its problems as findings with line and column.
 * LintStory first scans the text for positions and parses it into a database; without a database
 * it stops at a single finding. Otherwise the validator's issues, and on request the run-time
 * checks of conditions, effects, ids, portraits and speakers, pass through Linter, which turns
 * JSON pointers into positions by way of the scanned map. Validator issues carry no pointer, so
 * IssueLocator works theirs out first. The remaining functions prepare lint options from file
 * names and directories and print findings.
 */
#include "StoryLint.h"

#include "ArchiveIds.h"
#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"
#include "Narrative/NarrativeConfigService.h"
#include "StateReferences.h"
#include "Systems/DialogueVoiceProfileCatalog.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>

namespace Quietwick::Tools {

namespace {

using Narrative::ChoiceData;
using Narrative::ConditionList;
using Narrative::EffectList;
using Narrative::EventNode;
using Narrative::NarrativeConfigValidator;
using Narrative::NarrativeDatabase;
using Narrative::NarrativeValidationResult;
using Narrative::ValidationSeverity;

// The catalogue names the profiles it derives from a speaker's name so.
constexpr std::string_view HashedProfilePrefix = "guest_";

// Different nodes can give the same message, so messages are counted rather than collected in a
// set; a rise in the count is what shows a new issue.
std::map<std::string, int> CountMessages(const NarrativeValidationResult& result) {
    std::map<std::string, int> counts;
    for (const auto& issue : result.Issues())
        ++counts[issue.Message()];
    return counts;
}

// Which node or choice each validation message is about, as JSON pointers. The
// validator names nodes only inside its messages, so instead of reading them back this
// grows the database one node (and one choice) at a time: what a step adds to the
// issues is about the node or choice it added. Growing can only make earlier nodes more
// reachable and their links less broken, so a step never adds an issue about another
// node, except the missing start node, which is told apart by a probe.
class IssueLocator {
public:
    // Each step validates the whole grown database again, so a story of 100 nodes and 200 choices
    // takes 300 validations besides the probe and the baseline. Keep this in mind before using it
    // on very large stories.
    explicit IssueLocator(const NarrativeDatabase& database) {
        NarrativeDatabase probe;
        probe.startNodeId = database.startNodeId;
        EventNode stand;
        // The suffix makes the probe's only node differ from the start id, so the start node is
        // missing there whatever the real story holds.
        stand.id = database.startNodeId + "#probe";
        stand.text = "probe";
        probe.nodes.emplace_back(std::move(stand));
        const auto probed = NarrativeConfigValidator::Validate(&probe);
        for (const auto& issue : probed.Issues())
            _startMessage = issue.Message();

        NarrativeDatabase grown;
        grown.schemaVersion = database.schemaVersion;
        grown.startNodeId = database.startNodeId;
        // The baseline is taken with no nodes, so that issues an empty database already has are
        // not put down to the first node.
        auto previous = CountMessages(NarrativeConfigValidator::Validate(&grown));
        auto step = [&](const std::string& pointer) {
            auto counts = CountMessages(NarrativeConfigValidator::Validate(&grown));
            for (const auto& [message, count] : counts) {
                auto before = previous.find(message);
                // Queues the pointer once for each new occurrence: a message counted once before
                // and three times now gets it twice. A count that stays or falls adds nothing.
                for (int i = before == previous.end() ? 0 : before->second; i < count; ++i)
                    _pointers[message].push_back(pointer);
            }
            previous = std::move(counts);
        };
        for (std::size_t k = 0; k < database.nodes.size(); ++k) {
            const auto& node = database.nodes[k];
            const std::string nodePointer = "/nodes/" + std::to_string(k);
            if (!node) {
                // A null entry is grown too, which keeps indices in the grown database equal to
                // those in the story.
                grown.nodes.emplace_back(std::nullopt);
                step(nodePointer);
                continue;
            }
            // The node goes in with an empty choice list first, so that its own issues point at
            // the node and those of its choices, added one by one below, at the choice. Clearing
            // keeps the list present; a node without a list stays without one.
            EventNode partial = *node;
            if (partial.choices)
                partial.choices->clear();
            grown.nodes.emplace_back(std::move(partial));
            step(nodePointer);
            if (!node->choices)
                continue;
            for (std::size_t j = 0; j < node->choices->size(); ++j) {
                grown.nodes.back()->choices->push_back((*node->choices)[j]);
                step(nodePointer + "/choices/" + std::to_string(j));
            }
        }
    }

    bool IsStartMessage(const std::string& message) const { return message == _startMessage; }

    // The pointer of the next issue with this message, in the validator's order.
    std::optional<std::string> Take(const std::string& message) {
        // Takes from the front and removes it, so two issues with the same text get the pointers
        // of two nodes in story order. Call it once per issue, in the validator's order; it gives
        // nullopt when the message is unknown or used up.
        auto found = _pointers.find(message);
        if (found == _pointers.end() || found->second.empty())
            return std::nullopt;
        std::string pointer = std::move(found->second.front());
        found->second.pop_front();
        return pointer;
    }

private:
    std::string _startMessage;
    std::map<std::string, std::deque<std::string>> _pointers;
};

// Appends findings to the caller's vector and keeps references to everything it is given, so the
// file name, map, options and vector must outlive it.
class Linter {
public:
    Linter(const std::string& file, const JsonSourceMap& map, const LintOptions& options,
           std::vector<LintFinding>& findings)
        : _file(file), _map(map), _options(options), _findings(findings) {}

    void Add(const std::string& pointer, FindingSeverity severity, std::string message) {
        _findings.push_back(LintFinding{_file, PositionOf(pointer), severity, std::move(message)});
    }

    // The value's position, else that of the closest enclosing value that has one.
    SourcePosition PositionOf(std::string pointer) const {
        // Cuts one segment per round: "/nodes/3/choices/1" falls back to "/nodes/3/choices", then
        // "/nodes/3", "/nodes" and the empty pointer of the whole document, after which a default
        // position is returned. A pointer that is not empty must contain a slash, since erase
        // throws when rfind finds none.
        while (true) {
            if (auto position = _map.ValuePosition(pointer))
                return *position;
            if (pointer.empty())
                return SourcePosition{};
            pointer.erase(pointer.rfind('/'));
        }
    }

    // Gives one finding per issue, in the validator's order, which Take depends on to pair equal
    // messages with their nodes.
    void CheckValidation(const NarrativeDatabase& database, const NarrativeValidationResult& validation) {
        IssueLocator locator(database);
        for (const auto& issue : validation.Issues()) {
            const auto severity = issue.Severity() == ValidationSeverity::Error ? FindingSeverity::Error
                                                                                : FindingSeverity::Warning;
            // Stays empty, meaning the whole document, when the locator has no pointer and the
            // story has no "/nodes" value.
            std::string pointer;
            if (locator.IsStartMessage(issue.Message())) {
                // Points at the key rather than the value, so it bypasses Add, which looks up
                // value positions.
                auto key = _map.KeyPosition("/startNodeId");
                _findings.push_back(
                    LintFinding{_file, key ? *key : SourcePosition{}, severity, issue.Message()});
                continue;
            }
            if (auto found = locator.Take(issue.Message()))
                pointer = *found;
            else if (_map.ValuePosition("/nodes"))
                pointer = "/nodes";
            Add(pointer, severity, issue.Message());
        }
    }

    void CheckRunTime(const NarrativeDatabase& database) {
        // Without a night in the options there is no marker, and the id check below is skipped for
        // all nodes.
        const std::optional<std::string> marker =
            _options.night ? std::optional<std::string>(Core::GameStateMarkers::NightMarker(*_options.night))
                           : std::nullopt;
        for (std::size_t k = 0; k < database.nodes.size(); ++k) {
            const auto& node = database.nodes[k];
            if (!node)
                continue;
            const std::string pointer = "/nodes/" + std::to_string(k);
            // The marker may stand anywhere in the id. Blank ids are passed over by this check.
            if (marker && !Core::Text::IsBlank(node->id) && node->id.find(*marker) == std::string::npos)
                Add(pointer, FindingSeverity::Error,
                    "node id " + Quote(node->id) + " lacks the night marker " + Quote(*marker));
            CheckRequirements(node->requirements, pointer + "/requirements");
            CheckEffects(node->effects, pointer + "/effects");
            // An unset list turns the portrait check off, whereas an empty list makes every
            // portrait that is not blank a warning.
            if (_options.boundPortraits && !Core::Text::IsBlank(node->portrait) &&
                std::find(_options.boundPortraits->begin(), _options.boundPortraits->end(), node->portrait) ==
                    _options.boundPortraits->end())
                Add(pointer, FindingSeverity::Warning,
                    "portrait " + Quote(node->portrait) + " is not bound in the Game scene");
            CheckSpeaker(*node, pointer);
            if (!node->choices)
                continue;
            for (std::size_t j = 0; j < node->choices->size(); ++j) {
                const auto& choice = (*node->choices)[j];
                // Null choices are skipped but still counted by j, so later pointers keep matching
                // the array in the JSON.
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
        // The profile's id is the test, so the prefix constant above has to match what the
        // catalogue puts before its derived ids.
        const auto profile = Systems::DialogueVoiceProfileCatalog::Get(node.speaker);
        if (profile.Id().starts_with(HashedProfilePrefix))
            Add(pointer, FindingSeverity::Note,
                "speaker " + Quote(node.speaker) +
                    " has no voice profile of its own and gets the hashed profile " + profile.Id());
    }

    void CheckRequirements(const ConditionList& conditions, const std::string& pointer) {
        // Conditions are evaluated against a default state merely to learn whether they can be
        // evaluated; the result is ignored. The state is const, so one serves the whole list.
        const Core::GameState scratch;
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            const std::string entry = pointer + "/" + std::to_string(i);
            // An empty entry is passed on as null so that the evaluator's own error text is
            // reported. The dereference below is reached only after a true return, so it relies on
            // the evaluator returning false for null.
            const auto* condition = conditions[i] ? &*conditions[i] : nullptr;
            bool result = false;
            std::string error;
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
            // Executing an effect may change the state, so each effect gets a fresh one and cannot
            // influence the outcome of the next.
            Core::GameState scratch;
            auto applied = Narrative::EffectExecutor::Execute(effect, &scratch);
            if (!applied.Success()) {
                Add(entry, FindingSeverity::Error, applied.Error());
                // An effect that cannot run gets this one finding, and its ids are not checked.
                continue;
            }
            CheckReferences(FindReferences(*effect), entry);
        }
    }

    // An id can be well formed and still unknown to the archive, which evaluating or executing the
    // entry need not reveal. Unknown clues and endings are errors, unknown relations warnings, and
    // all findings of one entry share its position.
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

} // namespace

std::vector<LintFinding> LintStory(const std::string& file, std::string_view text,
                                   const LintOptions& options) {
    std::vector<LintFinding> findings;
    JsonSourceMap map;
    SourcePosition faultPosition;
    // A failed scan does not end the work: its fault position is kept for the case where parsing
    // yields no database either.
    const bool scanned = map.TryScan(text, faultPosition);

    std::optional<NarrativeDatabase> database;
    std::optional<NarrativeValidationResult> validation;
    std::string error;
    Narrative::NarrativeConfigService::TryParse(text, database, validation, error);
    // Goes by the presence of the database and not by the call's outcome, so a story that parsed
    // but has validation errors is still linted in full.
    if (!database) {
        findings.push_back(LintFinding{file, scanned ? SourcePosition{} : faultPosition,
                                       FindingSeverity::Error,
                                       error.empty() ? "no story in the file" : error});
        return findings;
    }
    Linter linter(file, map, options, findings);
    if (validation)
        linter.CheckValidation(*database, *validation);
    // These findings follow the validator's, so the returned list is not sorted by position.
    if (options.runTimeChecks)
        linter.CheckRunTime(*database);
    return findings;
}

// Takes the last run of digits in the name without its final extension: "act2_night12b.json" gives
// 12, and "night3.v2.json" gives 2 because just ".json" is dropped. No digits, or a run that
// TryParseInt32 refuses, gives nullopt.
std::optional<int> NightFromFileName(std::string_view path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    auto last = stem.find_last_of("0123456789");
    if (last == std::string::npos)
        return std::nullopt;
    auto first = stem.find_last_not_of("0123456789", last);
    // With nothing but digits before the last one, as in "12.json", the search finds no other
    // character and the run starts at 0.
    first = first == std::string::npos ? 0 : first + 1;
    auto night = Core::Text::TryParseInt32(std::string_view(stem).substr(first, last - first + 1));
    if (!night)
        return std::nullopt;
    return *night;
}

std::optional<std::vector<std::string>> ReadBoundPortraits(const std::string& directory) {
    std::error_code error;
    // A missing directory gives nullopt rather than an empty list, because as a lint option the
    // empty list would have every portrait reported as unbound.
    if (!std::filesystem::is_directory(directory, error))
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        // The comparison is exact, so "a.svg" gives the id "a" while "a.SVG" is passed over.
        if (entry.path().extension() == ".svg")
            ids.push_back(entry.path().stem().string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

const char* SeverityName(FindingSeverity severity) {
    switch (severity) {
    case FindingSeverity::Note:
        return "note";
    case FindingSeverity::Warning:
        return "warning";
    // The default covers Error and also any value outside the enum, so a string is returned in
    // every case.
    default:
        return "error";
    }
}

// Builds one line such as "a.json:12:5: warning: text", with no line break at the end.
std::string FormatFinding(const LintFinding& finding) {
    return finding.file + ":" + std::to_string(finding.position.line) + ":" +
           std::to_string(finding.position.column) + ": " + SeverityName(finding.severity) + ": " +
           finding.message;
}

} // namespace Quietwick::Tools
