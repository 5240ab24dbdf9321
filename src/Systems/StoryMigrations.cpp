/*
 * Reads the record of how story ids changed from version to version and applies it to a saved
 * state. Parsing accepts the steps only as an unbroken run from version 2 to storyVersion, so
 * Migrate can walk them in order, skip those the save already has, and hand the ids one step
 * leaves to the next. Within a step the current node goes first, then the action keys, the id
 * lists and the guests. The helpers share one report, whose changed flag decides whether the state
 * is normalized at the end. Read marks take a separate path that looks at no version.
 */
#include "Systems/StoryMigrations.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Systems/ReadNodeStore.h"

#include <array>
#include <utility>

namespace Quietwick::Systems {

namespace {

using Base::JsonObject;
using Base::JsonValue;
using IdMap = std::map<std::string, std::optional<std::string>, std::less<>>;
namespace Markers = Core::GameStateMarkers;

// A missing or null field counts as an empty map, so a step names just the kinds of id it changes.
// The first bad member ends the read with an error that carries its path; target may then be
// partly filled, but Parse drops the whole step.
Base::Result<void> ReadIdMap(const JsonValue& value, const std::string& where, IdMap& target) {
    if (value.IsAbsent() || value.IsNull())
        return {};
    if (!value.IsObject())
        return Base::Error{where + ": expected an object of old id to new id, found " + value.TypeName()};
    for (const auto& member : value.Object().DistinctMembers()) {
        const std::string key(member.key);
        if (Base::Text::IsBlank(key))
            return Base::Error{where + ": a blank old id"};
        // A retired id is stored with no value rather than left out, because an id missing from
        // the map means "unchanged" to the code that applies it.
        if (member.value.IsNull()) {
            target[key] = std::nullopt;
        } else if (member.value.IsString() && !Base::Text::IsBlank(member.value.String())) {
            target[key] = std::string(member.value.String());
        } else {
            return Base::Error{where + "." + key + ": expected the new id or null (retired), found " +
                               (member.value.IsString() ? "a blank string" : member.value.TypeName())};
        }
    }
    return {};
}

// Each member takes one of three forms: "N01_b" fills newId, {"resumeAt": "N01_a"} fills resumeAt
// alone, and null leaves both empty. An empty newId is therefore what marks a node as removed, and
// a blank string is refused so that it can't pass for a removal.
Base::Result<void> ReadNodes(const JsonValue& value, const std::string& where, StoryMigrationStep& step) {
    if (value.IsAbsent() || value.IsNull())
        return {};
    if (!value.IsObject())
        return Base::Error{where + ": expected an object of old node id to new node id, found " +
                           value.TypeName()};
    for (const auto& member : value.Object().DistinctMembers()) {
        const std::string key(member.key);
        const std::string at = where + "." + key;
        if (Base::Text::IsBlank(key))
            return Base::Error{where + ": a blank old node id"};
        StoryNodeMove move;
        if (member.value.IsString() && !Base::Text::IsBlank(member.value.String())) {
            move.newId = std::string(member.value.String());
        } else if (member.value.IsObject()) {
            // Other keys are refused rather than ignored, so a misspelt resumeAt is reported by
            // its name. An empty object passes this loop and fails at the check below; null is the
            // form for a removal without a resume point.
            for (const auto& field : member.value.Object().DistinctMembers()) {
                if (field.key != "resumeAt")
                    return Base::Error{at + ": unknown key \"" + std::string(field.key) +
                                       "\" (a removed node takes resumeAt)"};
            }
            const JsonValue resume = member.value.Object().Find("resumeAt");
            if (!resume.IsString() || Base::Text::IsBlank(resume.String()))
                return Base::Error{at + ".resumeAt: expected the id of an earlier node"};
            move.resumeAt = std::string(resume.String());
        } else if (!member.value.IsNull()) {
            return Base::Error{at +
                               ": expected the new node id, null (removed) or {\"resumeAt\": ID}, found " +
                               (member.value.IsString() ? "a blank string" : member.value.TypeName())};
        }
        // A null member reaches this line with the untouched default move.
        step.nodes[key] = std::move(move);
    }
    return {};
}

struct IdMapField {
    std::string_view key;
    IdMap StoryMigrationStep::*member;
};

// One table serves both the key check and the reading loop in Parse. A new id map needs a row
// here, its own call in Migrate, and its name in Parse's unknown key message.
constexpr std::array IdMapFields{
    IdMapField{"choices", &StoryMigrationStep::choices},
    IdMapField{"flags", &StoryMigrationStep::flags},
    IdMapField{"clues", &StoryMigrationStep::clues},
    IdMapField{"equipment", &StoryMigrationStep::equipment},
    IdMapField{"endings", &StoryMigrationStep::endings},
    IdMapField{"guests", &StoryMigrationStep::guests},
};

// The note key is accepted but read nowhere in the parser, so a step can carry a remark of any
// JSON type.
bool IsStepKey(std::string_view key) {
    if (key == "version" || key == "nodes" || key == "note")
        return true;
    for (const IdMapField& field : IdMapFields)
        if (field.key == key)
            return true;
    return false;
}

// The night whose marker ("N03_") an id carries, or 0.
std::int32_t NightOfId(std::string_view id) {
    // Tries every 'N' in turn, since an id may hold the letter before its marker: in "INTRO_N12_x"
    // the first one has no digits after it and the second gives 12.
    for (std::size_t at = id.find('N'); at != std::string_view::npos; at = id.find('N', at + 1)) {
        std::size_t end = at + 1;
        while (end < id.size() && id[end] >= '0' && id[end] <= '9')
            ++end;
        // The length counts the 'N' itself, so at least two digits are required: "N03_" gives 3,
        // while "N3_" is passed over. "N00_" has the right shape but is below 1, so the search
        // goes on.
        if (end - at >= 3 && end < id.size() && id[end] == '_') {
            if (auto night = Base::Text::TryParseInt32(id.substr(at + 1, end - at - 1)); night && *night >= 1)
                return *night;
        }
    }
    return 0;
}

// The node id inside a node key or a choice key, with the part before and after it.
struct KeyParts {
    // The parts are views: nodeId and rest point into the key that was split and must not outlive
    // it. The separator stays at the front of rest, so joining the three parts gives the key back.
    std::string_view prefix;
    std::string_view nodeId;
    std::string_view rest;
};

// For a node key everything after the prefix is the node id. For a choice key the id ends at the
// first separator, so "choice:N01_a:help:0" splits around N01_a. Other keys, and a choice key with
// no separator, give no parts, and MigrateKeys then finds no node to rename in them.
std::optional<KeyParts> SplitKey(std::string_view key) {
    if (key.starts_with(Markers::NodeKeyPrefix))
        return KeyParts{Markers::NodeKeyPrefix, key.substr(Markers::NodeKeyPrefix.size()), {}};
    if (!key.starts_with(Markers::ChoiceKeyPrefix))
        return std::nullopt;
    const std::string_view body = key.substr(Markers::ChoiceKeyPrefix.size());
    const std::size_t separator = body.find(Markers::ChoiceKeySeparator);
    if (separator == std::string_view::npos)
        return std::nullopt;
    return KeyParts{Markers::ChoiceKeyPrefix, body.substr(0, separator), body.substr(separator)};
}

// Builds a fresh list in one pass, looking up each old value once. With a -> b and b -> c in the
// same map, a saved a becomes b and doesn't run on to c, and two ids can trade places. The order
// of the list is kept, and two equal results may stand in it until Migrate normalizes the state.
void MigrateList(Core::IdList& list, const IdMap& map, const char* what, StoryMigrationReport& report) {
    if (map.empty())
        return;
    std::vector<std::string> values;
    values.reserve(list.size());
    bool changed = false;
    for (const std::string& value : list) {
        const auto found = map.find(value);
        if (found == map.end()) {
            values.push_back(value);
            continue;
        }
        changed = true;
        report.changes.push_back(std::string(what) + " " + value +
                                 (found->second ? " -> " + *found->second : std::string(" retired")));
        if (found->second)
            values.push_back(*found->second);
    }
    // The list is replaced only when an id matched; otherwise the copy is thrown away.
    if (changed) {
        list.Assign(std::move(values));
        report.changed = true;
    }
}

// Rewrites the executed actions, which hold node keys and choice keys side by side. A key named in
// choices follows that entry; the others follow their node.
void MigrateKeys(Core::GameState& state, const StoryMigrationStep& step, StoryMigrationReport& report) {
    if (step.choices.empty() && step.nodes.empty())
        return;
    std::vector<std::string> keys;
    keys.reserve(state.executedActions.size());
    bool changed = false;
    for (const std::string& key : state.executedActions) {
        // The target of a choice entry already carries the new node id, so it skips the node
        // lookup below; otherwise it could be renamed a second time.
        if (const auto choice = step.choices.find(key); choice != step.choices.end()) {
            changed = true;
            report.changes.push_back("key " + key + (choice->second ? " -> " + *choice->second : " retired"));
            if (choice->second)
                keys.push_back(*choice->second);
            continue;
        }
        const auto parts = SplitKey(key);
        // A key that doesn't split takes the same end iterator as one whose node isn't named, and
        // both are kept as they are.
        const auto node = parts ? step.nodes.find(parts->nodeId) : step.nodes.end();
        if (node == step.nodes.end()) {
            keys.push_back(key);
            continue;
        }
        changed = true;
        // The keys of a removed node go even when it has a resumeAt: that id moves the reader, not
        // the record of what was done.
        if (node->second.newId.empty()) {
            report.changes.push_back("key " + key + " retired with its node");
            continue;
        }
        // Only the node id is swapped: with N01_a -> N02_a, "choice:N01_a:help:0" becomes
        // "choice:N02_a:help:0". Such a rename sets the changed flag but adds no line to the
        // report.
        keys.push_back(std::string(parts->prefix) + node->second.newId + std::string(parts->rest));
    }
    if (changed) {
        state.executedActions.Assign(std::move(keys));
        report.changed = true;
    }
}

// Moves the save's position when this step names its node. A resumeAt id belongs to the version
// this step leads to, so a later step may rename or remove it in turn.
void MigrateNode(Core::GameState& state, const StoryMigrationStep& step, StoryMigrationReport& report) {
    const auto found = step.nodes.find(state.currentNodeId);
    if (state.currentNodeId.empty() || found == step.nodes.end())
        return;
    // Copied, because currentNodeId is overwritten below while the report still needs the old id.
    const std::string old = state.currentNodeId;
    const StoryNodeMove& move = found->second;
    if (move.newId.empty()) {
        // If a later step also removes the node resumed at, this holds the last one removed.
        report.removedNodeId = old;
        state.currentNodeId = move.resumeAt;
        report.changes.push_back(
            "current node " + old + " removed; resuming at " +
            (move.resumeAt.empty() ? std::string("the start of the night") : move.resumeAt));
    } else {
        state.currentNodeId = move.newId;
        report.changes.push_back("current node " + old + " -> " + move.newId);
    }
    // A night split in two: the save goes on in the night that now holds its node.
    const std::int32_t night = NightOfId(state.currentNodeId);
    // An id without a marker gives 0, as does the empty id that means the start of the night, and
    // the save then stays in its current night.
    if (night > 0 && night != state.currentNight) {
        report.changes.push_back("night " + std::to_string(state.currentNight) + " -> " +
                                 std::to_string(night));
        state.currentNight = night;
    }
    report.changed = true;
}

// Renames or erases relations in place. Only guestId is rewritten, so whatever else the relation
// holds goes on under the new id.
void MigrateGuests(Core::GameState& state, const IdMap& guests, StoryMigrationReport& report) {
    for (auto relation = state.relations.begin(); relation != state.relations.end();) {
        const auto found = guests.find(relation->guestId);
        if (found == guests.end()) {
            ++relation;
            continue;
        }
        report.changed = true;
        report.changes.push_back("guest " + relation->guestId +
                                 (found->second ? " -> " + *found->second : std::string(" retired")));
        if (!found->second) {
            // erase returns the relation that follows, so the iterator isn't advanced here; doing
            // so would skip one.
            relation = state.relations.erase(relation);
            continue;
        }
        relation->guestId = *found->second;
        ++relation;
    }
}

} // namespace

// Both outputs are cleared before parsing, so nothing from an earlier call is left in them when
// this one fails.
bool StoryMigrations::TryParse(std::string_view text, StoryMigrations& migrations, std::string& error) {
    migrations = StoryMigrations{};
    error.clear();
    return Base::TryUnpack(Parse(text), migrations, error);
}

Base::Result<StoryMigrations> StoryMigrations::Parse(std::string_view text) {
    StoryMigrations migrations;
    // Blank text gives the defaults, story version 1 with no steps, which makes Migrate leave the
    // ids alone.
    if (Base::Text::IsBlank(text))
        return migrations;
    QW_TRY_ASSIGN(const Base::JsonDocument document, Base::JsonDocument::Parse(text));
    if (!document.Root().IsObject())
        return Base::Error{std::string("expected a JSON object, found ") + document.Root().TypeName()};
    const JsonObject root = document.Root().Object();
    for (const auto& member : root.DistinctMembers()) {
        if (member.key != "storyVersion" && member.key != "migrations")
            return Base::Error{"unknown key \"" + std::string(member.key) + "\" (storyVersion, migrations)"};
    }
    std::int32_t version = FirstVersion;
    // Once the text isn't blank storyVersion is required: a missing one doesn't count as read and
    // fails here.
    if (Base::ReadJsonInt32(root.Find("storyVersion"), version) != Base::JsonInt32::Read ||
        version < FirstVersion)
        return Base::Error{"storyVersion: expected a story version from 1"};
    migrations.storyVersion = version;
    const JsonValue steps = root.Find("migrations");
    if (!steps.IsAbsent() && !steps.IsNull() && !steps.IsArray())
        return Base::Error{std::string("migrations: expected an array, found ") + steps.TypeName()};
    // The version the next step must lead to. It also gives the index used in messages: the first
    // entry has expected 2 and is named migrations[0].
    std::int32_t expected = FirstVersion + 1;
    if (steps.IsArray()) {
        for (const JsonValue entry : steps.Array()) {
            const std::string where = "migrations[" + std::to_string(expected - FirstVersion - 1) + "]";
            if (!entry.IsObject())
                return Base::Error{where + ": expected an object"};
            const JsonObject object = entry.Object();
            for (const auto& member : object.DistinctMembers()) {
                if (!IsStepKey(member.key))
                    return Base::Error{
                        where + ": unknown key \"" + std::string(member.key) +
                        "\" (version, note, nodes, choices, flags, clues, equipment, endings, guests)"};
            }
            StoryMigrationStep step;
            // A gap, a repeat or a wrong order all fail here, so steps can later be applied front
            // to back without sorting.
            if (Base::ReadJsonInt32(object.Find("version"), step.version) != Base::JsonInt32::Read ||
                step.version != expected)
                return Base::Error{where + ".version: expected " + std::to_string(expected) +
                                   " (each step leads to the next story version, from 2)"};
            QW_TRY(ReadNodes(object.Find("nodes"), where + ".nodes", step));
            for (const IdMapField& field : IdMapFields)
                QW_TRY(ReadIdMap(object.Find(field.key), where + "." + std::string(field.key),
                                 step.*field.member));
            migrations.steps.push_back(std::move(step));
            ++expected;
        }
    }
    // After the loop expected - 1 is the last version reached, or 1 without steps. A storyVersion
    // of 3 with one step to version 2 fails, since 2 is not 3.
    if (expected - 1 != version)
        return Base::Error{"storyVersion " + std::to_string(version) + " needs migrations to versions 2 to " +
                           std::to_string(version) + "; the last one leads to " +
                           std::to_string(expected - 1)};
    return migrations;
}

namespace StoryMigrationService {

StoryMigrationReport Migrate(Core::GameState& state, const StoryMigrations& migrations) {
    StoryMigrationReport report;
    report.fromVersion = StoryMigrations::VersionOf(state);
    report.toVersion = report.fromVersion;
    for (const StoryMigrationStep& step : migrations.steps) {
        // A save at version 2 with steps to 4 skips the first and runs those to 3 and 4. They
        // can't be merged or reordered, because each step's old ids are the ones the step before
        // it produced.
        if (step.version <= report.toVersion)
            continue;
        MigrateNode(state, step, report);
        MigrateKeys(state, step, report);
        MigrateList(state.flags, step.flags, "flag", report);
        MigrateList(state.unlockedClues, step.clues, "clue", report);
        MigrateList(state.equipment, step.equipment, "equipment", report);
        MigrateList(state.unlockedEndings, step.endings, "ending", report);
        MigrateGuests(state, step.guests, report);
        report.toVersion = step.version;
    }
    // A save of the first version gains the field only once there is a later one.
    if (report.toVersion > StoryMigrations::FirstVersion)
        state.storyVersion = report.toVersion;
    // A step that matches no id leaves the flag unset, although the state's version still moves
    // on.
    if (report.changed)
        state.Normalize(); // two old ids may have become one
    return report;
}

// Runs through all steps from the first, in order, so a chain carries over: with a -> b in one
// step and b -> c in the next, a read a marks b and then c. Old marks stay, and removed nodes have
// no new id to mark.
void MigrateReadNodes(ReadNodeStore& readNodes, const StoryMigrations& migrations) {
    for (const StoryMigrationStep& step : migrations.steps)
        for (const auto& [old, move] : step.nodes)
            if (!move.newId.empty() && readNodes.IsRead(old))
                readNodes.MarkRead(move.newId);
}

} // namespace StoryMigrationService

} // namespace Quietwick::Systems
