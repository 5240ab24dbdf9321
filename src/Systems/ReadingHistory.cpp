/*
 * Builds the rows of the reading history, either all at once from recorded keys or one by one as
 * the game goes on. Rebuild indexes the nodes of the given nights by id, resolves each key through
 * that index and passes what it finds to AddLine and AddChoice, the same methods that add live
 * rows. Both go through StartNight, which puts a title row in front where the night changes. Rows
 * hold their own copies of the text, so they do not depend on the index.
 */
#include "Systems/ReadingHistory.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Systems/ArchiveCatalog.h"

#include <charconv>
#include <map>

namespace Quietwick::Systems {

namespace {

namespace Markers = Core::GameStateMarkers;

// A node with the number of its night. The pointer leads into the night's database, so the index
// is built anew by each Rebuild and not kept.
struct BoundNode {
    std::int32_t night{0};
    const Narrative::EventNode* node{nullptr};
};

using NodeIndex = std::map<std::string, BoundNode, std::less<>>;

// A choice key is "choice:NODE:CHOICE:POSITION", and ids may themselves contain ':', so
// the split is the one that names a real choice at that position.
const Narrative::ChoiceData* FindChoice(const NodeIndex& index, std::string_view body, BoundNode& owner) {
    // The position is taken from the end, because the ids before it may hold colons and it may
    // not.
    const std::size_t lastColon = body.rfind(Markers::ChoiceKeySeparator);
    if (lastColon == std::string_view::npos)
        return nullptr;
    std::size_t position = 0;
    const std::string_view digits = body.substr(lastColon + 1);
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    // The whole tail must be a number: "2x" stops the parse early and is refused, as is a value
    // too large for the type.
    if (failure != std::errc{} || end != digits.data() + digits.size() || digits.empty())
        return nullptr;
    const std::string_view ids = body.substr(0, lastColon);
    // For the body "n:1:left:0" the ids are "n:1:left": the first split tries node "n" with choice
    // "1:left", the next node "n:1" with choice "left". The first split that passes every test
    // wins.
    for (std::size_t colon = ids.find(Markers::ChoiceKeySeparator); colon != std::string_view::npos;
         colon = ids.find(Markers::ChoiceKeySeparator, colon + 1)) {
        const auto found = index.find(ids.substr(0, colon));
        if (found == index.end())
            continue;
        const Narrative::EventNode& node = *found->second.node;
        if (!node.choices.has_value() || position >= node.choices->size())
            continue;
        const std::optional<Narrative::ChoiceData>& choice = (*node.choices)[position];
        if (choice.has_value() && choice->id == ids.substr(colon + 1)) {
            // Set only on a match, so the caller may use owner only when the result is not null.
            owner = found->second;
            return &*choice;
        }
    }
    return nullptr;
}

} // namespace

std::string_view DisplayedSpeaker(const Narrative::EventNode& node) {
    return Base::Text::IsBlank(node.speaker) ? std::string_view("夜班记录") : std::string_view(node.speaker);
}

void ReadingHistory::Rebuild(const std::vector<std::string>& executedActions,
                             std::span<const Narrative::NarrativeDatabase* const> nights) {
    _entries.clear();
    NodeIndex index;
    for (std::size_t i = 0; i < nights.size(); ++i) {
        // An unbound night is passed over but still counted: nights[2] is night 3 even where
        // nights[1] is null.
        if (nights[i] == nullptr)
            continue;
        for (const std::optional<Narrative::EventNode>& node : nights[i]->nodes) {
            // try_emplace keeps the first node with an id, so where two nights share one, the
            // lower night owns it.
            if (node.has_value() && !node->id.empty())
                index.try_emplace(node->id, BoundNode{static_cast<std::int32_t>(i + 1), &*node});
        }
    }
    for (const std::string& key : executedActions) {
        const std::string_view view(key);
        if (view.starts_with(Markers::NodeKeyPrefix)) {
            const auto found = index.find(view.substr(Markers::NodeKeyPrefix.size()));
            if (found != index.end())
                AddLine(found->second.night, *found->second.node);
        } else if (view.starts_with(Markers::ChoiceKeyPrefix)) {
            BoundNode owner;
            if (const Narrative::ChoiceData* choice =
                    FindChoice(index, view.substr(Markers::ChoiceKeyPrefix.size()), owner))
                AddChoice(owner.night, *owner.node, *choice);
        }
    }
}

void ReadingHistory::StartNight(std::int32_t night) {
    // Only the newest title counts: rows of night 1, then 2, then 1 again get three titles.
    for (auto entry = _entries.rbegin(); entry != _entries.rend(); ++entry) {
        if (entry->kind == HistoryEntry::Kind::NightTitle) {
            if (entry->night == night)
                return;
            break;
        }
    }
    _entries.push_back(
        {HistoryEntry::Kind::NightTitle, night, {}, {}, std::string(ArchiveCatalog::NightTitle(night))});
}

void ReadingHistory::AddLine(std::int32_t night, const Narrative::EventNode& node) {
    // Only the last row is compared, so a node shown again after a choice or another line gets a
    // new row. The test has to run before StartNight, which may add a title and so hide that row.
    if (!_entries.empty() && _entries.back().kind == HistoryEntry::Kind::Line &&
        _entries.back().nodeId == node.id)
        return;
    StartNight(night);
    _entries.push_back(
        {HistoryEntry::Kind::Line, night, node.id, std::string(DisplayedSpeaker(node)), node.text});
}

void ReadingHistory::AddChoice(std::int32_t night, const Narrative::EventNode& node,
                               const Narrative::ChoiceData& choice) {
    StartNight(night);
    // A choice is not compared with the row before it: the same one added twice gives two rows.
    _entries.push_back({HistoryEntry::Kind::Choice, night, node.id, {}, choice.text});
}

} // namespace Quietwick::Systems
