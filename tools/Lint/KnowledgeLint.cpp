/*
 * Checks that no text names a story fact before the player can have learned it. ReadStoryFacts
 * turns the facts file into validated facts, and LintKnowledge searches the nights with them. It
 * keeps two sets of databases: the untouched originals supply texts, names and positions, while a
 * played copy gets a flag for each fact learned and a probe choice for each mention. AnswerTargets
 * then looks for a path to each probe's flag, and its answers become findings. Goals, probes and
 * answers are matched by the mention's index, so their order must stay the same.
 */
#include "Lint/KnowledgeLint.h"

#include "Explorer/StoryTargets.h"
#include "Narrative/NarrativeConfigService.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <unordered_map>

namespace Quietwick::Tools {

namespace {

using Narrative::ChoiceData;
using Narrative::ConditionData;
using Narrative::EffectData;
using Narrative::EventNode;
using Narrative::NarrativeDatabase;

// Everything the check adds to its copy of the nights starts so; no story id does, as
// ids are lower-case words and node ids carry a night marker.
constexpr std::string_view Synthetic = "__lint_";

std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Falls back to the nearest enclosing value that has a position: /nodes/3/speaker, then /nodes/3,
// then /nodes, then the root. A non-empty pointer must contain a slash, or the erase throws.
SourcePosition PositionIn(const JsonSourceMap& map, std::string pointer) {
    while (true) {
        if (auto position = map.ValuePosition(pointer))
            return *position;
        if (pointer.empty())
            return SourcePosition{};
        pointer.erase(pointer.rfind('/'));
    }
}

// One text that names a fact: a node's text or speaker, or a choice's label.
struct Mention {
    std::size_t night{0};
    std::size_t node{0};
    std::optional<std::size_t> choice;
    std::string field; // "text" or "speaker"
    std::size_t fact{0};
    std::string word;
};

// Both names are built from an index and carry no "flag:" prefix. Conditions and effects add the
// prefix, while the search goals use the bare name.
std::string KnownFlag(std::size_t fact) {
    return "lint_knows_" + std::to_string(fact);
}
std::string LeakFlag(std::size_t mention) {
    return "lint_leak_" + std::to_string(mention);
}

std::string JoinRefs(const std::vector<std::string>& refs) {
    std::string text;
    for (const auto& ref : refs)
        text += (text.empty() ? "" : ", ") + ref;
    return text;
}

// The path as the player takes it: the check's own choices are left out.
StoryPath PlayerPath(StoryPath path) {
    for (auto& night : path)
        std::erase_if(night.choices, [](const std::string& id) { return id.starts_with(Synthetic); });
    return path;
}

} // namespace

// A file that is broken as a whole gives an empty list and one finding. A bad entry is reported
// and skipped, so one run shows the errors of all entries, and each returned fact has a unique id
// and non-empty lists.
std::vector<StoryFact> ReadStoryFacts(const std::string& file, std::string_view text,
                                      std::vector<LintFinding>& findings) {
    std::vector<StoryFact> facts;
    JsonSourceMap map;
    SourcePosition errorAt;
    // The scan comes first because it yields the place of a syntax error; the parse below runs
    // without exceptions and reports failure only as a discarded value, which is not an object.
    if (!map.TryScan(text, errorAt)) {
        findings.push_back(
            LintFinding{file, errorAt, FindingSeverity::Error, "the facts file is not valid JSON"});
        return facts;
    }
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("facts") || !json["facts"].is_array()) {
        findings.push_back(LintFinding{file, SourcePosition{}, FindingSeverity::Error,
                                       "the facts file needs a \"facts\" array"});
        return facts;
    }
    auto strings = [](const nlohmann::json& value) -> std::optional<std::vector<std::string>> {
        if (!value.is_array())
            return std::nullopt;
        std::vector<std::string> list;
        // One bad entry refuses the whole list. An empty word would be found in every text and so
        // turn each one into a mention.
        for (const auto& entry : value) {
            if (!entry.is_string() || entry.get<std::string>().empty())
                return std::nullopt;
            list.push_back(entry.get<std::string>());
        }
        return list;
    };
    const auto& entries = json["facts"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const std::string pointer = "/facts/" + std::to_string(i);
        StoryFact fact;
        fact.position = PositionIn(map, pointer);
        auto fail = [&](const std::string& message) {
            findings.push_back(LintFinding{file, fact.position, FindingSeverity::Error, message});
        };
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
            entry["id"].get<std::string>().empty()) {
            fail("a fact needs a non-empty \"id\"");
            continue;
        }
        fact.id = entry["id"].get<std::string>();
        // The description is optional and used only in messages, so a missing one or one of
        // another type is left empty.
        if (entry.contains("about") && entry["about"].is_string())
            fact.about = entry["about"].get<std::string>();
        auto taughtBy = entry.contains("taughtBy") ? strings(entry["taughtBy"]) : std::nullopt;
        auto words = entry.contains("words") ? strings(entry["words"]) : std::nullopt;
        if (!taughtBy || taughtBy->empty() || !words || words->empty()) {
            fail("fact " + Quote(fact.id) + " needs \"taughtBy\" and \"words\": lists of non-empty strings");
            continue;
        }
        // Only facts already accepted are compared, so the first valid declaration stays and later
        // ones are reported.
        if (std::any_of(facts.begin(), facts.end(),
                        [&](const StoryFact& other) { return other.id == fact.id; })) {
            fail("fact " + Quote(fact.id) + " is declared twice");
            continue;
        }
        fact.taughtBy = std::move(*taughtBy);
        fact.words = std::move(*words);
        facts.push_back(std::move(fact));
    }
    return facts;
}

// Works in stages: parse the nights, mark where facts are taught, collect mentions, add probes,
// search, report. Findings about unknown teaching places end the check before any search.
std::vector<LintFinding> LintKnowledge(const std::vector<StorySource>& sources, const std::string& factsFile,
                                       const std::vector<StoryFact>& facts,
                                       const KnowledgeLintOptions& options) {
    std::vector<LintFinding> findings;
    std::vector<NarrativeDatabase> original;
    std::vector<JsonSourceMap> maps(sources.size());
    for (std::size_t n = 0; n < sources.size(); ++n) {
        std::optional<NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        SourcePosition ignored;
        // Each night has to parse and scan; the first that does not ends the check with an empty
        // list, and its error text is not passed on.
        if (!Narrative::NarrativeConfigService::TryParse(sources[n].text, database, validation, error) ||
            !maps[n].TryScan(sources[n].text, ignored))
            return findings;
        original.push_back(std::move(*database));
    }
    // Maps a node id to its night and index. Empty node slots are skipped but still counted, and
    // if an id occurs twice the first one stays.
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> nodeAt;
    for (std::size_t n = 0; n < original.size(); ++n)
        for (std::size_t k = 0; k < original[n].nodes.size(); ++k)
            if (original[n].nodes[k])
                nodeAt.try_emplace(original[n].nodes[k]->id, n, k);

    // The copy the explorer plays: each teaching node or choice sets the fact's flag.
    std::vector<NarrativeDatabase> played = original;
    using Place = std::pair<std::size_t, std::size_t>;
    // Teaching nodes are kept by place, and teaching choices by place and choice id, so that the
    // mention scan can leave them out.
    std::vector<std::vector<Place>> teachingNodes(facts.size());
    std::vector<std::vector<std::pair<Place, std::string>>> teachingChoices(facts.size());
    for (std::size_t f = 0; f < facts.size(); ++f)
        for (const auto& ref : facts[f].taughtBy) {
            // A reference is a node id, or a node id and a choice id split at the first dot: "a.b"
            // means choice b of node a. Without a dot, substr takes the whole text as the node id.
            const auto dot = ref.find('.');
            const std::string nodeId = ref.substr(0, dot);
            const auto at = nodeAt.find(nodeId);
            EventNode* node =
                at == nodeAt.end() ? nullptr : &*played[at->second.first].nodes[at->second.second];
            ChoiceData* choice = nullptr;
            if (node && dot != std::string::npos && node->choices)
                for (auto& candidate : *node->choices)
                    if (candidate && candidate->id == ref.substr(dot + 1))
                        choice = &*candidate;
            if (!node || (dot != std::string::npos && !choice)) {
                findings.push_back(LintFinding{factsFile, facts[f].position, FindingSeverity::Error,
                                               "fact " + Quote(facts[f].id) + " is taught by " + Quote(ref) +
                                                   ", which no night has"});
                continue;
            }
            const EffectData learn{"flag:" + KnownFlag(f), "unlock", ""};
            if (choice) {
                choice->effects.emplace_back(learn);
                teachingChoices[f].emplace_back(at->second, choice->id);
            } else {
                node->effects.emplace_back(learn);
                teachingNodes[f].push_back(at->second);
            }
        }
    // All unknown references are gathered before stopping. Going on would leave a fact without one
    // of its teaching places and make its mentions look unlearned.
    if (!findings.empty())
        return findings;

    // Every text that mentions a fact outside the places that teach it.
    std::vector<Mention> mentions;
    for (std::size_t n = 0; n < original.size(); ++n)
        for (std::size_t k = 0; k < original[n].nodes.size(); ++k) {
            if (!original[n].nodes[k])
                continue;
            const EventNode& node = *original[n].nodes[k];
            for (std::size_t f = 0; f < facts.size(); ++f) {
                const Place place{n, k};
                // A node that teaches the fact is skipped together with its choices, since the
                // player learns it on getting there.
                if (std::find(teachingNodes[f].begin(), teachingNodes[f].end(), place) !=
                    teachingNodes[f].end())
                    continue;
                // Returns the first word in the fact's own order that occurs in the text. This is
                // a plain, case-sensitive substring match, so "art" is also found in "party".
                auto found = [&](std::string_view text) -> std::optional<std::string> {
                    for (const auto& word : facts[f].words)
                        if (text.find(word) != std::string_view::npos)
                            return word;
                    return std::nullopt;
                };
                // The speaker is looked at only when the text has no match, so a node's own fields
                // give at most one mention per fact.
                if (auto word = found(node.text))
                    mentions.push_back(Mention{n, k, std::nullopt, "text", f, *word});
                else if (auto spoken = found(node.speaker))
                    mentions.push_back(Mention{n, k, std::nullopt, "speaker", f, *spoken});
                if (!node.choices)
                    continue;
                for (std::size_t j = 0; j < node.choices->size(); ++j) {
                    const auto& choice = (*node.choices)[j];
                    if (!choice || std::find(teachingChoices[f].begin(), teachingChoices[f].end(),
                                             std::pair{place, choice->id}) != teachingChoices[f].end())
                        continue;
                    // Choice labels are recorded one by one, each with its index, because each may
                    // have requirements of its own.
                    if (auto word = found(choice->text))
                        mentions.push_back(Mention{n, k, j, "text", f, *word});
                }
            }
        }
    if (mentions.empty())
        return findings;

    // A probe for each mention: a choice offered at the node (where the mentioning choice
    // is offered) only while the fact is still unknown, setting a flag of its own and
    // leading back to the node. Reaching that flag is reaching the mention unlearned.
    for (std::size_t m = 0; m < mentions.size(); ++m) {
        const Mention& mention = mentions[m];
        auto& nodes = played[mention.night].nodes;
        // A node without choices needs a list to hold the probe, and the way it went before must
        // remain open beside it.
        if (!nodes[mention.node]->HasChoiceList()) {
            // Continuing stays possible as a choice; a terminal node hands its ending on.
            EventNode& node = *nodes[mention.node];
            ChoiceData onward{std::string(Synthetic) + "continue", "继续", {}, {}, node.next};
            std::optional<EventNode> end;
            // A node with no next is an ending. Its type, speaker and text move to an added node,
            // and the probed one becomes a plain text node that offers choices. The effects are
            // not copied, so the added end does not apply them a second time.
            if (node.next.empty()) {
                end.emplace();
                end->id = node.id + std::string(Synthetic) + "end";
                end->type = node.type;
                end->speaker = node.speaker;
                end->text = node.text;
                onward.next = end->id;
                node.type = "text";
            }
            node.choices = Narrative::ChoiceList{};
            node.choices->emplace_back(std::move(onward));
            if (end)
                nodes.emplace_back(std::move(*end)); // invalidates node
        }
        // Looked up again by index, as the appended end may have moved the nodes in memory;
        // appending leaves the index itself valid.
        EventNode& probed = *nodes[mention.node];
        ChoiceData probe;
        probe.id = std::string(Synthetic) + "probe_" + std::to_string(m);
        probe.text = "probe";
        // A label is seen only where its choice is offered, so the probe takes over that choice's
        // requirements before adding its own.
        if (mention.choice)
            probe.requirements =
                (*original[mention.night].nodes[mention.node]->choices)[*mention.choice]->requirements;
        probe.requirements.emplace_back(ConditionData{"flag:" + KnownFlag(mention.fact), "not_exists", ""});
        // Each mention has a flag of its own, so one search can answer for all of them separately.
        probe.effects.emplace_back(EffectData{"flag:" + LeakFlag(m), "unlock", ""});
        probe.next = probed.id;
        probed.choices->emplace_back(std::move(probe));
    }
    // The index has to be built after the last node is added, or the continue choices could not
    // find the added ends by id.
    for (auto& database : played)
        database.nodeIndex.Build(database.nodes);

    TargetOptions search;
    // Goal m stands for mention m, and the report below is read back by the same number.
    for (std::size_t m = 0; m < mentions.size(); ++m)
        search.goals.push_back(Target{Target::Kind::Flag, LeakFlag(m), 0});
    search.maxStates = options.maxStates;
    search.budgetSeconds = options.budgetSeconds;
    search.replays = false; // a replay only adds knowledge: the first run is where it is missing
    // Between one and four threads: an unknown count, given as 0, becomes 1, while 2 stays 2 and
    // 16 becomes 4.
    search.threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<const NarrativeDatabase*> nights;
    // The search gets pointers into the played copy, so that list must not grow or go away until
    // AnswerTargets returns.
    for (const auto& database : played)
        nights.push_back(&database);
    const TargetReport report = AnswerTargets(nights, search);

    for (std::size_t m = 0; m < mentions.size() && m < report.targets.size(); ++m) {
        const auto& answer = report.targets[m];
        // Only a path that was found or a question left open is worth reporting; with any other
        // answer the mention passes without a finding.
        if (answer.answer != Answer::Reached && answer.answer != Answer::Unknown)
            continue;
        const Mention& mention = mentions[m];
        const StoryFact& fact = facts[mention.fact];
        const EventNode& node = *original[mention.night].nodes[mention.node];
        // Builds the JSON pointer of the mention, such as /nodes/3/choices/1/text. It uses the
        // indices of the original night, so they have to match the order of the arrays in the
        // source text.
        std::string pointer = "/nodes/" + std::to_string(mention.node);
        std::string where = node.id;
        if (mention.choice) {
            pointer += "/choices/" + std::to_string(*mention.choice) + "/text";
            where += " choice " + Quote((*node.choices)[*mention.choice]->id);
        } else {
            pointer += "/" + mention.field;
            where += mention.field == "speaker" ? " speaker" : "";
        }
        const std::string what = where + " names " + Quote(mention.word) + " (fact " + Quote(fact.id) +
                                 (fact.about.empty() ? "" : ": " + fact.about) + ")";
        // A found path is an error and is shown without the check's own choices. An undecided one
        // is only a warning that carries the search's reason, as neither a leak nor its absence
        // was shown.
        if (answer.answer == Answer::Reached)
            findings.push_back(LintFinding{
                sources[mention.night].file, PositionIn(maps[mention.night], pointer), FindingSeverity::Error,
                what + " on a path where the player has not learned it (taught by " +
                    JoinRefs(fact.taughtBy) + "): " + FormatPath(PlayerPath(answer.path))});
        else
            findings.push_back(LintFinding{sources[mention.night].file,
                                           PositionIn(maps[mention.night], pointer), FindingSeverity::Warning,
                                           what + ": undecided whether a path reaches it unlearned (" +
                                               answer.reason + ")"});
    }
    return findings;
}

} // namespace Quietwick::Tools
