#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One night's story graph as read from its file. Absent keys take the defaults below,
// a JSON null string reads as "", a JSON null list as an empty list (except
// EventNode::choices, where null stays missing), and a null entry inside a list stays
// a missing entry: validation reports it, the session skips it, positions count it.
namespace Quietwick::Narrative {

struct ConditionData {
    std::string target;
    std::string operation{"equals"};
    std::string value;
};

struct EffectData {
    std::string target;
    std::string operation{"add"};
    std::string value;
};

using ConditionList = std::vector<std::optional<ConditionData>>;
using EffectList = std::vector<std::optional<EffectData>>;

struct ChoiceData {
    std::string id;
    std::string text;
    ConditionList requirements;
    EffectList effects;
    std::string next;
};

using ChoiceList = std::vector<std::optional<ChoiceData>>;

struct EventNode {
    std::string id;
    std::string type{"text"}; // "ending" in any letter case makes an ending node
    std::string speaker;
    std::string text;
    std::string portrait;
    std::string background;
    std::string audio; // "doorbell" in any letter case sounds the chime
    ConditionList requirements;
    EffectList effects;
    std::optional<ChoiceList> choices{ChoiceList{}}; // nullopt only for a JSON null
    std::string next;

    bool IsEnding() const;
    bool HasDoorbell() const;
    // A node with a present, non-empty choices list never continues through next.
    bool HasChoiceList() const { return choices.has_value() && !choices->empty(); }
};

using NodeList = std::vector<std::optional<EventNode>>;

class NarrativeNodeIndex;

// Holds the linked node index that the reader builds once, for every session over the
// database to share. The index points into the nodes it was built over, so a copied
// database starts without one (its sessions index the copy themselves); a move keeps it,
// since the nodes move along.
class SharedNodeIndex {
public:
    SharedNodeIndex() = default;
    SharedNodeIndex(const SharedNodeIndex&) noexcept {}
    SharedNodeIndex& operator=(const SharedNodeIndex&) noexcept {
        _index.reset();
        return *this;
    }
    SharedNodeIndex(SharedNodeIndex&&) noexcept = default;
    SharedNodeIndex& operator=(SharedNodeIndex&&) noexcept = default;

    // Indexes nodes, which must then stay unchanged for as long as the index is used.
    void Build(const NodeList& nodes);
    const std::shared_ptr<const NarrativeNodeIndex>& Get() const { return _index; }

private:
    std::shared_ptr<const NarrativeNodeIndex> _index;
};

struct NarrativeDatabase {
    std::int32_t schemaVersion{1};
    std::string startNodeId;
    NodeList nodes;
    SharedNodeIndex nodeIndex; // not part of the file; built over nodes by the reader
};

} // namespace Quietwick::Narrative
