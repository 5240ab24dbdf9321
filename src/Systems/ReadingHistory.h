#pragma once

#include "Narrative/NarrativeData.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

// What the dialogue box shows as the speaker of a node: its speaker, or "夜班记录" when
// that is blank. The history uses the same rule, so a line reads the same in both.
std::string_view DisplayedSpeaker(const Narrative::EventNode& node);

// One row of the history panel.
struct HistoryEntry {
    enum class Kind { NightTitle, Line, Choice };
    Kind kind{Kind::Line};
    std::int32_t night{0};
    std::string nodeId;  // the line's node; for a choice, the node it was taken on
    std::string speaker; // lines only, with the dialogue box's fallback
    std::string text;    // as in the night file, markup kept for the label to apply
};

// The lines read in this run, oldest first. Rebuilt from the state's executed keys (node
// and choice keys are recorded in the order they happened) and the bound nights, so
// nothing is stored for it; lines passed again since the app started are added live.
class ReadingHistory {
public:
    // nights[i] is night i + 1's database; nullptr for a night that is not bound. Keys
    // whose node or choice is not in any bound night are skipped.
    void Rebuild(const std::vector<std::string>& executedActions,
                 std::span<const Narrative::NarrativeDatabase* const> nights);

    // A node shown on screen. Nothing is added when it is already the newest line, as
    // when a resumed night shows the node the rebuild ended on.
    void AddLine(std::int32_t night, const Narrative::EventNode& node);
    void AddChoice(std::int32_t night, const Narrative::EventNode& node, const Narrative::ChoiceData& choice);

    const std::vector<HistoryEntry>& Entries() const { return _entries; }
    void Clear() { _entries.clear(); }

private:
    void StartNight(std::int32_t night);

    std::vector<HistoryEntry> _entries;
};

} // namespace Quietwick::Systems
