/*
 * Tells whether saves made under old nights still load under new ones, by building small saved
 * states, running them through the story migrations and looking up the result in the new nights.
 * The old side is a StoryIds, collected from night files or read from a release record; the new
 * side is the parsed nights with their source maps. CheckCompatibility must index the nights and
 * collect their ids before CheckNights and CheckFacts run. Findings that a new migration step
 * could settle carry a section, from and to, which SuggestMigrations writes out as such a step.
 */
#include "Lint/StoryCompat.h"

#include "Base/Text.h"
#include "Common/JsonSourceMap.h"
#include "Common/StateReferences.h"
#include "Common/StoryFiles.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/NarrativeConfigService.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>

namespace Quietwick::Tools {

namespace {

using Json = nlohmann::ordered_json;
namespace Markers = Core::GameStateMarkers;
using FactMap = std::map<std::string, std::string>;

// Pointers to members let one loop treat all kinds alike, in the fact check and in writing and
// reading the record. Code that uses the list must first test it for null.
struct FactKind {
    const char* key;  // in the release record and the migrations
    const char* name; // in messages
    FactMap StoryIds::*ids;
    Core::IdList Core::GameState::*list; // none for guests, which are relations
};

constexpr FactKind FactKinds[] = {
    {"flags", "flag", &StoryIds::flags, &Core::GameState::flags},
    {"clues", "clue", &StoryIds::clues, &Core::GameState::unlockedClues},
    {"equipment", "equipment", &StoryIds::equipment, &Core::GameState::equipment},
    {"endings", "ending", &StoryIds::endings, &Core::GameState::unlockedEndings},
    {"guests", "guest", &StoryIds::guests, nullptr},
};

// emplace keeps the first entry, so an id written at N01_a and again at N02_b is remembered as set
// by N01_a. That node is the one messages name.
void Remember(FactMap& facts, const std::vector<std::string>& ids, const std::string& node) {
    for (const std::string& id : ids)
        facts.emplace(id, node);
}

// Collects what the effects write, not what requirements test; RememberTests gathers those.
// Relations are filed as guests.
void RememberWrites(StoryIds& ids, const Narrative::EffectList& effects, const std::string& node) {
    for (const auto& effect : effects) {
        if (!effect)
            continue;
        const StateReferences written = FindReferences(*effect);
        Remember(ids.flags, written.flags, node);
        Remember(ids.clues, written.clues, node);
        Remember(ids.equipment, written.equipment, node);
        Remember(ids.endings, written.endings, node);
        Remember(ids.guests, written.relations, node);
    }
}

// One new night as read for the check: its ids and where each of its parts stands.
struct NewNight {
    // Points into the caller's list of nights, which must outlive the check. Null for a night not
    // given.
    const StorySource* source{nullptr};
    // Empty for a night not given or not readable. Code that goes past Node and NodeAt tests it
    // first.
    std::optional<Narrative::NarrativeDatabase> database;
    JsonSourceMap map;
    std::map<std::string, std::size_t, std::less<>> nodeIndex; // id -> index in nodes

    // Prefers the value's position, then the key's, then the default position, so a caller always
    // gets something to report.
    SourcePosition At(const std::string& pointer) const {
        return map.ValuePosition(pointer).value_or(map.KeyPosition(pointer).value_or(SourcePosition{}));
    }
    // An id the night lacks is placed at the node array as a whole.
    SourcePosition NodeAt(std::string_view id) const {
        const auto found = nodeIndex.find(id);
        return found == nodeIndex.end() ? At("/nodes") : At("/nodes/" + std::to_string(found->second));
    }
    // The dereference relies on nodeIndex holding only nodes that are not null. Without a database
    // the index is empty, so the result is null. The pointer lives as long as this night does.
    const Narrative::EventNode* Node(std::string_view id) const {
        const auto found = nodeIndex.find(id);
        return found == nodeIndex.end() ? nullptr : &*database->nodes[found->second];
    }
};

// A fact of the new nights a requirement tests, with the first place that tests it.
struct TestedFact {
    // An index into the nights, not a night number: 0 is night 1.
    std::size_t night{0};
    std::string pointer;
};

// Carries both sides of the comparison. The old ids, the migrations and their file name are
// references and must outlive it. The nights, current and tested have to be filled before either
// check is run.
struct Checker {
    const StoryIds& old;
    const Systems::StoryMigrations& migrations;
    const std::string& migrationsFile;
    // nights[i] is night i + 1, gaps included, so a number converts to an index by taking one off.
    std::vector<NewNight> nights;
    StoryIds current;                                                // the new nights' own ids
    std::map<std::string, std::map<std::string, TestedFact>> tested; // kind key -> id -> place
    std::vector<CompatFinding> findings;

    void Add(std::size_t night, SourcePosition position, FindingSeverity severity, std::string message,
             std::string oldId) {
        // PlaceOf answers nights.size() when no night is readable; such a finding is put in the
        // migrations file.
        const std::string file =
            night < nights.size() && nights[night].source ? nights[night].source->file : migrationsFile;
        // The section, from and to stay empty, which keeps the finding out of the suggested step
        // until Covers fills them.
        findings.push_back(
            {LintFinding{file, position, severity, std::move(message)}, std::move(oldId), {}, {}, {}});
    }
    // What a new migration step would map for the finding just added.
    void Covers(std::string section, std::string from, std::optional<std::string> to) {
        // Works on the last finding, so it must follow its Add directly, with no other finding
        // between.
        findings.back().section = std::move(section);
        findings.back().from = std::move(from);
        findings.back().to = std::move(to);
    }

    // The state a save of the old nights holds, as the game loads it under the new ones.
    Core::GameState Migrated(Core::GameState state, Systems::StoryMigrationReport* report = nullptr) const {
        // Takes the state by value and stamps it with the old version, so that it counts as a save
        // of the old nights and the caller's copy stays as it was.
        state.storyVersion = old.storyVersion;
        auto made = Systems::StoryMigrationService::Migrate(state, migrations);
        if (report)
            *report = std::move(made);
        return state;
    }

    // Takes a night number, not an index. Null stands for out of range, not given and not readable
    // alike, so callers need one test.
    const NewNight* Night(std::int32_t number) const {
        if (number < 1 || static_cast<std::size_t>(number) > nights.size())
            return nullptr;
        const NewNight& night = nights[static_cast<std::size_t>(number) - 1];
        return night.database ? &night : nullptr;
    }

    // The night a finding about old night n is placed in: the same night, else the last.
    std::size_t PlaceOf(int night) const {
        // Returns an index: old night 2 gives 1 when the new night 2 is readable.
        if (night >= 1 && static_cast<std::size_t>(night) <= nights.size() &&
            nights[static_cast<std::size_t>(night) - 1].database)
            return static_cast<std::size_t>(night) - 1;
        // The test steps i down before the body uses it, so three nights are tried as 2, 1, 0 and
        // the unsigned index is never used below zero.
        for (std::size_t i = nights.size(); i-- > 0;)
            if (nights[i].database)
                return i;
        return nights.size();
    }

    void CheckNights() {
        const std::size_t oldCount = old.nights.size();
        std::size_t newCount = 0;
        // The number of the last readable night, not how many are readable: with nights 1 and 3 it
        // is 3.
        for (std::size_t i = 0; i < nights.size(); ++i)
            if (nights[i].database)
                newCount = i + 1;
        // An old side without any nights has no last night to grow from, so it gets no note.
        if (newCount > oldCount && oldCount > 0)
            Add(newCount - 1, {}, FindingSeverity::Note,
                "the nights grew from " + std::to_string(oldCount) + " to " + std::to_string(newCount) +
                    "; a save of the last old night goes on into the new ones",
                {});
        for (const StoryIds::Night& night : old.nights) {
            const NewNight* now = Night(night.night);
            if (now == nullptr) {
                Add(PlaceOf(night.night), {}, FindingSeverity::Error,
                    "night " + std::to_string(night.night) +
                        " is gone: a save standing in it has no night to resume unless a migration moves "
                        "each of its nodes to another night",
                    "night" + std::to_string(night.night));
            } else if (now->database->startNodeId != night.startNodeId) {
                // Only a warning, because the save still has a node to begin at.
                Add(PlaceOf(night.night), now->At("/startNodeId"), FindingSeverity::Warning,
                    "the start node of night " + std::to_string(night.night) + " moved from " +
                        night.startNodeId + " to " + now->database->startNodeId +
                        ": a save at the night's start begins at the new one",
                    night.startNodeId);
            }
            // Done even when the night is gone, since a migration may carry each of its nodes to
            // another night.
            for (std::size_t i = 0; i < night.nodes.size(); ++i)
                CheckNode(night, i);
        }
    }

    // Where a node the new nights lack is placed: at the nearest node before it in the old
    // file that the new night still has (the one that led to it, as a rule).
    SourcePosition GonePosition(const StoryIds::Night& night, std::size_t index, std::size_t place) const {
        if (place >= nights.size() || !nights[place].database)
            return {};
        const NewNight& now = nights[place];
        // If the old order was a, b, c and both b and c are gone, c is placed at a. Node order in
        // the old record therefore matters. With none left before it, the node array is the place.
        for (std::size_t i = index; i-- > 0;)
            if (now.Node(night.nodes[i].id))
                return now.NodeAt(night.nodes[i].id);
        return now.At("/nodes");
    }

    // The nodes of a new night that the old one did not have: what a rename may have made.
    std::string NewNodesHint(std::size_t place) const {
        if (place >= nights.size() || !nights[place].database)
            return {};
        // Ids of all old nights count as known, so a node that only moved here from another night
        // is not offered as new. The views point into the old ids, which outlive this set.
        std::set<std::string_view> before;
        for (const StoryIds::Night& night : old.nights)
            for (const StoryIds::Node& node : night.nodes)
                before.insert(node.id);
        std::string hint;
        std::size_t shown = 0;
        for (const auto& [id, index] : nights[place].nodeIndex) {
            if (before.contains(id))
                continue;
            // Counts all new nodes but lists four: with six, the text ends in "and 2 more".
            if (shown++ < 4)
                hint += (hint.empty() ? "" : ", ") + id;
        }
        if (shown > 4)
            hint += " and " + std::to_string(shown - 4) + " more";
        return hint.empty() ? hint : " (new in night " + std::to_string(place + 1) + ": " + hint + ")";
    }

    // Builds a save standing at one old node, migrates it, and asks whether the node it then
    // stands at exists. The choices are checked only when it does.
    void CheckNode(const StoryIds::Night& oldNight, std::size_t index) {
        const int night = oldNight.night;
        const StoryIds::Node& node = oldNight.nodes[index];
        Core::GameState saved;
        saved.currentNight = night;
        saved.currentNodeId = node.id;
        Systems::StoryMigrationReport report;
        const Core::GameState loaded = Migrated(saved, &report);
        // Uses the night the migrated save is in, which need not be the old one.
        const NewNight* now = Night(loaded.currentNight);
        const std::size_t place = PlaceOf(now ? loaded.currentNight : night);
        // A removed node has no successor whose choices could be compared, so this branch returns
        // either way. An empty node id after the migration is accepted without a lookup.
        if (report.removedNodeId == node.id) {
            // A removal the migration names: the save resumes where it says, which must be there.
            if (!loaded.currentNodeId.empty() &&
                (now == nullptr || now->Node(loaded.currentNodeId) == nullptr))
                Add(place, GonePosition(oldNight, index, place), FindingSeverity::Error,
                    "the migration resumes a save at removed node " + node.id + " at " +
                        loaded.currentNodeId + ", which night " + std::to_string(loaded.currentNight) +
                        " does not have",
                    node.id);
            return;
        }
        const Narrative::EventNode* found = now ? now->Node(loaded.currentNodeId) : nullptr;
        if (found == nullptr) {
            std::string where;
            // Looks in the other nights as well and stops at the first hit, to tell a node that
            // moved from one that vanished.
            for (std::size_t i = 0; i < nights.size() && where.empty(); ++i)
                if (nights[i].database && nights[i].Node(loaded.currentNodeId))
                    where = " (night " + std::to_string(i + 1) + " has a node of that id)";
            Add(place, GonePosition(oldNight, index, place), FindingSeverity::Error,
                (loaded.currentNodeId == node.id
                     ? "node " + node.id + " of night " + std::to_string(night) + " is gone" + where +
                           NewNodesHint(place)
                     : "the migration renames node " + node.id + " to " + loaded.currentNodeId +
                           ", which night " + std::to_string(loaded.currentNight) + " does not have" +
                           where) +
                    ": a save standing there would resume at the night's start; a migration in " +
                    migrationsFile + " names its new id or the earlier node to resume at",
                node.id);
            // Suggested only where no migration has touched the node. A rename with a wrong target
            // already has its entry, which is to be corrected there. The target stays open because
            // the new id is not known.
            if (loaded.currentNodeId == node.id)
                Covers("nodes", node.id, std::nullopt);
            return;
        }
        CheckChoices(place, *now, node, loaded.currentNodeId);
    }

    // A taken choice is saved under a key made of node id, choice id and position, so moving a
    // choice changes its key even when both ids stay. Each old key is migrated and then looked up
    // in the new nights.
    void CheckChoices(std::size_t place, const NewNight& night, const StoryIds::Node& node,
                      const std::string& newNodeId) {
        for (std::size_t position = 0; position < node.choices.size(); ++position) {
            const std::string& choice = node.choices[position];
            // An empty id stands for a choice that was null or had no id. It is skipped but keeps
            // its position, so the keys of later choices still come out right.
            if (choice.empty())
                continue;
            // Built from the old node id, because that is the key an old save holds.
            const std::string key = Markers::ChoiceKey(node.id, choice, position);
            Core::GameState saved;
            saved.executedActions.AddUnique(key);
            const Core::GameState loaded = Migrated(saved);
            if (loaded.executedActions.empty())
                continue; // retired by the migration
            // One key went in, so the first entry is what it became.
            const std::string& migrated = loaded.executedActions.front();
            // Nothing to report once the key names a choice that exists, in whichever night that
            // is.
            if (ChoiceKeyNamesAChoice(migrated))
                continue;
            const Narrative::EventNode* now = night.Node(newNodeId);
            std::optional<std::size_t> moved;
            if (now && now->choices)
                for (std::size_t i = 0; i < now->choices->size(); ++i)
                    if ((*now->choices)[i] && (*now->choices)[i]->id == choice)
                        moved = i;
            // Dereferenced only when a moved choice was found, which means the node exists and so
            // is in the index.
            const auto index = night.nodeIndex.find(newNodeId);
            if (moved) {
                Add(place,
                    night.At("/nodes/" + std::to_string(index->second) + "/choices/" +
                             std::to_string(*moved)),
                    FindingSeverity::Error,
                    "choice " + choice + " of node " + newNodeId + " moved from position " +
                        std::to_string(position) + " to " + std::to_string(*moved) +
                        ": a save that took it would be offered it again (its key " + key +
                        " names the old position); a migration maps the key to " +
                        Markers::ChoiceKey(newNodeId, choice, *moved),
                    key);
                // Maps from the key as the present migrations leave it, not from the one in the
                // old save, because the suggested step is added after them.
                Covers("choices", migrated, Markers::ChoiceKey(newNodeId, choice, *moved));
            } else {
                // No node, choice or fact is lost to the player here, so it is a warning without a
                // suggested step.
                Add(place, night.NodeAt(newNodeId), FindingSeverity::Warning,
                    "choice " + choice + " of node " + newNodeId +
                        " is gone: a save that took it keeps a key no choice reads (" + key + ")",
                    key);
            }
        }
    }

    bool ChoiceKeyNamesAChoice(const std::string& key) const {
        if (!key.starts_with(Markers::ChoiceKeyPrefix))
            return false;
        const std::string_view body = std::string_view(key).substr(Markers::ChoiceKeyPrefix.size());
        // Splits at the first and last separator. Taking | for it, the body "A|b|c|2" gives node
        // A, choice "b|c" and position 2: a choice id may hold the separator, a node id may not.
        const std::size_t first = body.find(Markers::ChoiceKeySeparator);
        const std::size_t last = body.rfind(Markers::ChoiceKeySeparator);
        // A single separator is both first and last, which means one of the three parts is
        // lacking.
        if (first == std::string_view::npos || last == first)
            return false;
        const std::string_view nodeId = body.substr(0, first);
        const std::string_view choiceId = body.substr(first + 1, last - first - 1);
        const auto position = Base::Text::TryParseInt32(body.substr(last + 1));
        if (!position || *position < 0)
            return false;
        for (const NewNight& night : nights) {
            if (!night.database)
                continue;
            const Narrative::EventNode* node = night.Node(nodeId);
            // The position is compared with the size before it is used as an index. The id must
            // stand at that very position; the same choice elsewhere in the node does not count.
            if (node && node->choices && static_cast<std::size_t>(*position) < node->choices->size()) {
                const auto& choice = (*node->choices)[static_cast<std::size_t>(*position)];
                if (choice && choice->id == choiceId)
                    return true;
            }
        }
        return false;
    }

    // Each old fact is put alone in a fresh state and migrated. If the outcome is an id that a new
    // effect sets, nothing is said; if a requirement only tests it, a warning; if neither, an
    // error.
    void CheckFacts() {
        for (const FactKind& kind : FactKinds) {
            const FactMap& oldFacts = old.*kind.ids;
            const FactMap& newFacts = current.*kind.ids;
            // Indexing with [] makes an empty map for a kind that no requirement tests, so the
            // reference is valid for each kind.
            const auto& testedNow = tested[kind.key];
            for (const auto& [id, setter] : oldFacts) {
                Core::GameState saved;
                // A guest has no id list, so a relation stands in for it. Its value of 1 is not
                // read afterwards, only whether the relation is still there and under which id.
                if (kind.list)
                    (saved.*kind.list).AddUnique(id);
                else
                    saved.SetRelation(id, 1);
                const Core::GameState loaded = Migrated(saved);
                // The state held one fact, so an empty list means that a migration dropped it on
                // purpose.
                const bool retired = kind.list ? (loaded.*kind.list).empty() : loaded.relations.empty();
                if (retired)
                    continue;
                const std::string now =
                    kind.list ? (loaded.*kind.list).front() : loaded.relations.front().guestId;
                const bool known = newFacts.contains(now) || testedNow.contains(now);
                // The setter is a node of the old nights, so the finding goes to the new night of
                // the same number.
                const std::size_t place = PlaceOf(NightOf(setter));
                if (!known) {
                    // If the setter itself is gone, NodeAt falls back to the node array.
                    const SourcePosition at =
                        place < nights.size() ? nights[place].NodeAt(setter) : SourcePosition{};
                    Add(place, at, FindingSeverity::Error,
                        (now == id ? std::string(kind.name) + " " + id + " is gone"
                                   : "the migration renames " + std::string(kind.name) + " " + id + " to " +
                                         now + ", which the nights do not use") +
                            " (set by " + setter + "): saves holding it keep an id nothing reads" +
                            NewFactsHint(kind) + "; a migration in " + migrationsFile +
                            " renames it, or retires it with null",
                        id);
                    // As with nodes, an id that a migration has already renamed gets no
                    // suggestion.
                    if (now == id)
                        Covers(kind.key, id, std::nullopt);
                } else if (!newFacts.contains(now)) {
                    // The lookup cannot throw: the id is known but not set by any effect, so it
                    // must be among the tested ones.
                    const TestedFact& where = testedNow.at(now);
                    Add(where.night, nights[where.night].At(where.pointer), FindingSeverity::Warning,
                        "a requirement tests " + std::string(kind.name) + " " + now +
                            ", which no effect sets any more: only saves of the old nights can hold it",
                        id);
                }
            }
        }
    }

    // Lists the ids of this kind that only the new nights have, as candidates for what the lost
    // one was renamed to.
    std::string NewFactsHint(const FactKind& kind) const {
        std::string hint;
        for (const auto& [id, setter] : current.*kind.ids)
            if (!(old.*kind.ids).contains(id))
                hint += (hint.empty() ? "" : ", ") + id;
        return hint.empty() ? hint : " (new " + std::string(kind.key) + ": " + hint + ")";
    }

    // Returns a night number, with 0 for a node the old nights do not have; PlaceOf then takes the
    // last readable night.
    int NightOf(const std::string& node) const {
        for (const StoryIds::Night& night : old.nights)
            for (const StoryIds::Node& entry : night.nodes)
                if (entry.id == node)
                    return night.night;
        return 0;
    }
};

// Files each id a requirement reads under the same kind keys as FactKinds. emplace keeps the first
// place, and nights and nodes are visited in order, so a warning points at the earliest test.
void RememberTests(std::map<std::string, std::map<std::string, TestedFact>>& tested,
                   const Narrative::ConditionList& requirements, std::size_t night,
                   const std::string& pointer) {
    for (std::size_t i = 0; i < requirements.size(); ++i) {
        if (!requirements[i])
            continue;
        const StateReferences read = FindReferences(*requirements[i]);
        // Serves nodes and choices alike through the prefix: "/nodes/3/choices/1" gives
        // "/nodes/3/choices/1/requirements/0" for the first one.
        const std::string at = pointer + "/requirements/" + std::to_string(i);
        for (const std::string& id : read.flags)
            tested["flags"].emplace(id, TestedFact{night, at});
        for (const std::string& id : read.clues)
            tested["clues"].emplace(id, TestedFact{night, at});
        for (const std::string& id : read.equipment)
            tested["equipment"].emplace(id, TestedFact{night, at});
        for (const std::string& id : read.endings)
            tested["endings"].emplace(id, TestedFact{night, at});
        for (const std::string& id : read.relations)
            tested["guests"].emplace(id, TestedFact{night, at});
    }
}

} // namespace

// The ids are cleared first and filled night by night, so after a failure they hold only the
// nights read before it and must not be used. Only what effects write is collected as a fact.
bool TryCollectStoryIds(const std::vector<StorySource>& nights, std::int32_t storyVersion, StoryIds& ids,
                        std::string& error) {
    ids = StoryIds{};
    ids.storyVersion = storyVersion;
    for (std::size_t i = 0; i < nights.size(); ++i) {
        // A gap is skipped but keeps its number: files for nights 1 and 3 give entries numbered 1
        // and 3.
        if (nights[i].file.empty())
            continue;
        std::optional<Narrative::NarrativeDatabase> database;
        if (!Narrative::NarrativeConfigService::TryRead(nights[i].text, database, error) || !database) {
            error = nights[i].file + ": " + (error.empty() ? "no story in the file" : error);
            return false;
        }
        StoryIds::Night night;
        night.night = static_cast<int>(i + 1);
        night.file = nights[i].file;
        night.startNodeId = database->startNodeId;
        for (const auto& node : database->nodes) {
            if (!node || Base::Text::IsBlank(node->id))
                continue;
            StoryIds::Node entry{node->id, node->IsEnding(), {}};
            // Node and choice effects are both remembered under the node's id, so the setter of a
            // fact is always a node.
            RememberWrites(ids, node->effects, node->id);
            if (node->choices)
                for (const auto& choice : *node->choices) {
                    // A null choice is kept as an empty id. Dropping it would shift the later
                    // ones, and CheckChoices builds its keys from these positions.
                    entry.choices.push_back(choice ? choice->id : std::string());
                    if (choice)
                        RememberWrites(ids, choice->effects, node->id);
                }
            night.nodes.push_back(std::move(entry));
        }
        ids.nights.push_back(std::move(night));
    }
    return true;
}

// Lays the record out by hand and uses the JSON library only for the values, whose quoting it
// takes care of. TryReadReleaseRecord reads the result back, so a member added here needs its
// counterpart there.
std::string WriteReleaseRecord(const StoryIds& ids) {
    // One node or fact a line keeps a diff of the record as long as the change it records.
    const auto dump = [](const Json& value) {
        // With the replace handler, text that is not valid UTF-8 is written with replacement
        // characters instead of making dump throw.
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    std::string text = "{\n  \"storyVersion\": " + std::to_string(ids.storyVersion) + ",\n  \"nights\": [";
    for (std::size_t n = 0; n < ids.nights.size(); ++n) {
        const StoryIds::Night& night = ids.nights[n];
        text += std::string(n ? "," : "") + "\n    {\"night\": " + std::to_string(night.night) +
                ", \"startNodeId\": " + dump(night.startNodeId) + ", \"nodes\": [";
        for (std::size_t i = 0; i < night.nodes.size(); ++i) {
            const StoryIds::Node& node = night.nodes[i];
            Json entry = {{"id", node.id}};
            // Written only where they say something; the reader takes a missing ending as false
            // and missing choices as none.
            if (node.ending)
                entry["ending"] = true;
            if (!node.choices.empty())
                entry["choices"] = node.choices;
            text += std::string(i ? "," : "") + "\n      " + dump(entry);
        }
        text += "\n    ]}";
    }
    text += "\n  ]";
    for (const FactKind& kind : FactKinds) {
        const FactMap& facts = ids.*kind.ids;
        text += ",\n  " + dump(kind.key) + ": {";
        std::size_t i = 0;
        for (const auto& [id, node] : facts)
            text += std::string(i++ ? "," : "") + "\n    " + dump(id) + ": " + dump(node);
        // A kind without facts is closed on its own line as {}.
        text += facts.empty() ? "}" : "\n  }";
    }
    return text + "\n}\n";
}

// Parsing and reading have a try block each, so that broken JSON and valid JSON of another shape
// give different messages. After a failure the ids may be partly filled.
bool TryReadReleaseRecord(std::string_view text, StoryIds& ids, std::string& error) {
    ids = StoryIds{};
    Json record;
    try {
        record = Json::parse(text);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    try {
        // Thrown to reach the handler below, which gives it the same wording as a missing member.
        if (!record.is_object() || !record.contains("nights"))
            throw std::runtime_error("expected an object with \"nights\"");
        ids.storyVersion = record.value("storyVersion", Systems::StoryMigrations::FirstVersion);
        // A night needs its number and nodes, and a node its id; at() throws without them. The
        // members read with value() have defaults.
        for (const Json& entry : record.at("nights")) {
            StoryIds::Night night;
            night.night = entry.at("night").get<int>();
            night.startNodeId = entry.value("startNodeId", "");
            for (const Json& node : entry.at("nodes"))
                night.nodes.push_back({node.at("id").get<std::string>(), node.value("ending", false),
                                       node.value("choices", std::vector<std::string>{})});
            ids.nights.push_back(std::move(night));
        }
        for (const FactKind& kind : FactKinds)
            if (record.contains(kind.key))
                ids.*kind.ids = record.at(kind.key).get<FactMap>();
    } catch (const std::exception& failure) {
        error = std::string("not a release record: ") + failure.what();
        return false;
    }
    return true;
}

std::vector<CompatFinding> CheckCompatibility(const StoryIds& old, const std::vector<StorySource>& nights,
                                              const Systems::StoryMigrations& migrations,
                                              const std::string& migrationsFile) {
    Checker checker{old, migrations, migrationsFile, {}, {}, {}, {}};
    // One slot for each source, given or not, so that both lists share their indexes.
    checker.nights.resize(nights.size());
    for (std::size_t i = 0; i < nights.size(); ++i) {
        NewNight& night = checker.nights[i];
        if (nights[i].file.empty())
            continue;
        night.source = &nights[i];
        std::string error;
        SourcePosition errorAt;
        if (!Narrative::NarrativeConfigService::TryRead(nights[i].text, night.database, error) ||
            !night.database) {
            // The scan is run here for its error position, so the finding points at the fault when
            // the text is broken JSON.
            night.map.TryScan(nights[i].text, errorAt);
            checker.findings.push_back(
                {LintFinding{nights[i].file, errorAt, FindingSeverity::Error,
                             "the night does not read: " + (error.empty() ? "no story in the file" : error)},
                 {}});
            // Whatever was read is dropped, so that the checks treat the night as absent.
            night.database.reset();
            continue;
        }
        night.map.TryScan(nights[i].text, errorAt);
        for (std::size_t n = 0; n < night.database->nodes.size(); ++n) {
            const auto& node = night.database->nodes[n];
            if (!node || Base::Text::IsBlank(node->id))
                continue;
            // When two nodes share an id, the first keeps the entry and is the one found later.
            night.nodeIndex.emplace(node->id, n);
            const std::string pointer = "/nodes/" + std::to_string(n);
            // A node's own requirements are recorded before those of its choices, which makes the
            // node the first place for an id that both test.
            RememberTests(checker.tested, node->requirements, i, pointer);
            if (node->choices)
                for (std::size_t c = 0; c < node->choices->size(); ++c)
                    if ((*node->choices)[c])
                        RememberTests(checker.tested, (*node->choices)[c]->requirements, i,
                                      pointer + "/choices/" + std::to_string(c));
        }
    }
    std::string ignored;
    TryCollectStoryIds(nights, migrations.storyVersion, checker.current, ignored);
    // Reported in the migrations file, where the new version is declared. The checks below still
    // run.
    if (old.storyVersion > migrations.storyVersion)
        checker.findings.push_back(
            {LintFinding{migrationsFile,
                         {},
                         FindingSeverity::Error,
                         "the old nights are of story version " + std::to_string(old.storyVersion) +
                             ", later than the new nights' " + std::to_string(migrations.storyVersion)},
             {}});
    // Nights first, so that the findings list nodes and choices ahead of facts.
    checker.CheckNights();
    checker.CheckFacts();
    return checker.findings;
}

} // namespace Quietwick::Tools

namespace Quietwick::Tools {

namespace {

namespace fs = std::filesystem;
constexpr const char* MigrationsFileName = "migrations.json";

} // namespace

bool TryReadMigrations(const std::string& file, Systems::StoryMigrations& migrations, std::string& error) {
    migrations = Systems::StoryMigrations{};
    // No file means no migrations: the default ones are returned and the call succeeds.
    if (file.empty())
        return true;
    std::string text;
    if (!StoryFiles::TryReadText(file, text, error) ||
        !Systems::StoryMigrations::TryParse(text, migrations, error)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}

std::size_t ErrorCount(const std::vector<CompatFinding>& findings) {
    // Warnings and notes do not count, so zero can go with a list that is not empty.
    return static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(),
                      [](const CompatFinding& f) { return f.finding.severity == FindingSeverity::Error; }));
}

// Accepts folders and single files in one list. Files are gathered with their numbers first,
// because the slots can be made only once the highest number is known, and are read after that.
bool TryReadStoryFolder(const std::vector<std::string>& paths, StoryFolder& folder, std::string& error) {
    folder = StoryFolder{};
    std::vector<std::pair<int, std::string>> files;
    for (const std::string& path : paths) {
        std::error_code failure;
        // The overloads taking an error code do not throw, so a path that cannot be examined is
        // taken as a file and fails when it is read.
        if (fs::is_directory(path, failure)) {
            for (const auto& entry : fs::directory_iterator(path, failure)) {
                const std::string name = entry.path().filename().string();
                // A folder may hold other files, so only night files with a number are taken from
                // it.
                if (name.starts_with("night") && name.ends_with(".json"))
                    if (auto night = NightFromFileName(name))
                        files.emplace_back(*night, entry.path().string());
            }
            // The first migrations file found is kept; those beside later paths are ignored.
            if (folder.migrationsFile.empty() && fs::exists(fs::path(path) / MigrationsFileName, failure))
                folder.migrationsFile = (fs::path(path) / MigrationsFileName).string();
            continue;
        }
        // A file named outright is taken whatever it is called, and counts as night 1 if its name
        // has no number.
        files.emplace_back(NightFromFileName(path).value_or(1), path);
        // For a bare file name the parent path is empty, so the migrations file is sought in the
        // current directory.
        const fs::path beside = fs::path(path).parent_path() / MigrationsFileName;
        if (folder.migrationsFile.empty() && fs::exists(beside, failure))
            folder.migrationsFile = beside.string();
    }
    if (files.empty()) {
        error = "no night files in " + (paths.empty() ? std::string("(nothing)") : paths.front());
        return false;
    }
    int last = 0;
    for (const auto& [night, file] : files)
        last = std::max(last, night);
    if (last < 1 || last > 99) {
        error = "night numbers run from 1 to 99";
        return false;
    }
    // Sized by the highest number, not by the count of files: nights 1 and 3 make three slots, and
    // the second keeps an empty file name, which the checks read as not given.
    folder.texts.resize(static_cast<std::size_t>(last));
    folder.nights.resize(static_cast<std::size_t>(last));
    for (const auto& [night, file] : files) {
        const auto at = static_cast<std::size_t>(night - 1);
        // The file name doubles as the mark of a filled slot, so it is set only after the text was
        // read.
        if (!folder.nights[at].file.empty()) {
            error =
                "night " + std::to_string(night) + " given twice: " + folder.nights[at].file + " and " + file;
            return false;
        }
        if (!StoryFiles::TryReadText(file, folder.texts[at], error)) {
            error = file + ": " + error;
            return false;
        }
        folder.nights[at].file = file;
    }
    // Done in a pass of its own, when the texts no longer change.
    for (std::size_t i = 0; i < folder.nights.size(); ++i)
        folder.nights[i].text = folder.texts[i];
    return true;
}

// One path that is not a folder may be a release record or a night file, and its content decides.
// Several paths, or a folder, are taken as nights.
bool TryLoadStoryIds(const std::vector<std::string>& paths, StoryIds& ids, std::string& error) {
    std::error_code failure;
    if (paths.size() == 1 && !fs::is_directory(paths.front(), failure)) {
        std::string text;
        if (!StoryFiles::TryReadText(paths.front(), text, error)) {
            error = paths.front() + ": " + error;
            return false;
        }
        // A release record names its nights; a night file has nodes of its own.
        const Json probe = Json::parse(text, nullptr, false);
        // Text that is not JSON parses here to a discarded value, which is no object, so it goes
        // on to the night reader below and is reported from there.
        if (probe.is_object() && probe.contains("nights")) {
            if (!TryReadReleaseRecord(text, ids, error)) {
                error = paths.front() + ": " + error;
                return false;
            }
            return true;
        }
    }
    // The steps stop at the first failure, which leaves its message in the error. The migrations
    // are read only for the story version the ids are to carry.
    StoryFolder folder;
    Systems::StoryMigrations migrations;
    return TryReadStoryFolder(paths, folder, error) &&
           TryReadMigrations(folder.migrationsFile, migrations, error) &&
           TryCollectStoryIds(folder.nights, migrations.storyVersion, ids, error);
}

// Returns false only when something could not be read. Findings, errors among them, still give
// true, so a caller has to look at them as well, for instance with ErrorCount.
bool TryCheckAgainst(const std::string& oldPath, const std::vector<std::string>& paths,
                     const std::string& migrationsPath, std::vector<CompatFinding>& findings,
                     std::string& error) {
    findings.clear();
    StoryIds old;
    StoryFolder folder;
    Systems::StoryMigrations migrations;
    if (!TryLoadStoryIds({oldPath}, old, error) || !TryReadStoryFolder(paths, folder, error))
        return false;
    // A path given outright wins over the file found beside the new nights.
    const std::string file = migrationsPath.empty() ? folder.migrationsFile : migrationsPath;
    if (!TryReadMigrations(file, migrations, error))
        return false;
    // Without a file the usual name is passed on, so that messages can still say where a migration
    // would go.
    findings = CheckCompatibility(old, folder.nights, migrations, file.empty() ? MigrationsFileName : file);
    return true;
}

std::string SuggestMigrations(const Systems::StoryMigrations& migrations, std::string_view migrationsText,
                              const std::vector<CompatFinding>& findings) {
    // Parsed without exceptions; text that is empty, broken or not an object is replaced by an
    // empty object, and the result then holds the new step alone.
    Json file = Json::parse(migrationsText, nullptr, false);
    if (!file.is_object())
        file = Json::object();
    // One past the present version: migrations at 3 get a step for 4, and the file's own version
    // rises with it.
    const std::int32_t version = migrations.storyVersion + 1;
    Json step = {{"version", version},
                 {"note", "suggested by quietwick-story compat: a null node or fact is removed; where it was "
                          "renamed, give its new id (a node may take {\"resumeAt\": ID} instead)"}};
    for (const CompatFinding& finding : findings) {
        // Takes errors that Covers has marked. Warnings describe saves that still load, so they
        // ask for no step.
        if (finding.section.empty() || finding.finding.severity != FindingSeverity::Error)
            continue;
        // Builds, for example, "nodes": {"N02_old": null}. A null has to be looked over by an
        // author, since it removes the id; a moved choice comes with its new key. The same id
        // found twice gives one entry.
        step[finding.section][finding.from] = finding.to ? Json(*finding.to) : Json(nullptr);
    }
    file["storyVersion"] = version;
    if (!file.contains("migrations") || !file["migrations"].is_array())
        file["migrations"] = Json::array();
    // Added last, after the existing steps, because its ids are those that the earlier steps
    // produce.
    file["migrations"].push_back(std::move(step));
    // The ordered JSON type keeps insertion order, so building a new object puts the version first
    // however the old file was arranged.
    Json ordered = {{"storyVersion", version}, {"migrations", file["migrations"]}};
    return ordered.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace Quietwick::Tools
