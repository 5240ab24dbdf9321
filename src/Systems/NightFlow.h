#pragma once

#include "Core/GameState.h"
#include "Narrative/NarrativeData.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/ReadNodeStore.h"
#include "Systems/ReadingHistory.h"
#include "Systems/SaveService.h"
#include "Systems/StoryMigrations.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quietwick::Systems {

// What one night of the game screen decides, without a widget: the run's state (new, saved,
// kept in memory), the night's story session, the read marks and the checkpoint after every
// step, the story update's report, the choices, and the end of the night (settlement and
// upgrade, an ending, a replayed chapter's end). The screen asks it what to show and hands
// it the player's taps; what it would log waits in TakeLog for the screen's log.
//
// The nights are referred to, not copied: their texts must outlive the flow.
struct NightFlowSources {
    std::vector<std::optional<std::string_view>> nights; // entry k-1: night k; none: no file bound
    std::shared_ptr<ReadNodeStore> readNodes;            // none: no line counts as read
    std::shared_ptr<SaveService> saveService;            // none: nothing is saved
    std::shared_ptr<const StoryMigrations> storyMigrations;
};

struct NightLogLine {
    enum class Level { Warning, Error };
    Level level{Level::Warning};
    std::string text;
    bool operator==(const NightLogLine&) const = default;
};

// What a continued save's story update means for the player, in one line at most.
enum class StoryUpdate { None, ResumedAtNightStart, ResumedEarlier, ResumedFromBackup };

// The meters a step may change, for the note that reports the change.
struct Standing {
    std::int32_t money{0};
    std::int32_t sanity{0};
    std::int32_t anomaly{0};
    std::size_t clues{0};
};

// The short note after a step: found clues (one line each) and the moved meters, each in the
// colour of what it means. Empty text: nothing changed.
struct ChangeNote {
    std::string text;
    int lines{0};
};
ChangeNote DescribeChange(const Standing& before, const Core::GameState& now);
Standing StandingOf(const Core::GameState& state);

// The node on screen as the screen draws it.
struct NodeView {
    const Narrative::EventNode* node{nullptr};
    std::vector<const Narrative::ChoiceData*> choices; // the ones offered now
    bool terminal{false};                              // continue closes the night
    bool read{false};                                  // read on this device before this showing
    std::int32_t night{0};
    std::string_view speaker;       // the plate's name ("夜班记录" for the narrator)
    std::string_view continueLabel; // continue, or what closing the night leads to
};

// The result of a checkpoint: whether the state is saved (or there is nothing to save),
// whether a save was written (the history then goes on from it), and whether what the
// save notice says changed.
struct Checkpoint {
    bool saved{true};
    bool written{false};
    bool noticeChanged{false};
};

// What the save notice says, as facts; the screen words them.
struct SaveStanding {
    bool failing{false};
    SaveProblem problem{SaveProblem::None};
    bool setAside{false};   // a damaged save was moved out of the way
    std::string keptUnread; // the main file that could not be read, kept under this name
};

enum class NightClosing { Settlement, Ending, ReplayComplete };

struct UpgradeOption {
    std::string id;
    std::string name;
    std::string description;
    bool taken{false};
};

// The settlement panel: the receipt, the rest it says 精神 got, and the pieces on offer (none
// offered: every piece is owned and one button goes on without).
struct SettlementView {
    std::string summary;
    bool applied{false};
    std::int32_t rested{0};
    std::vector<UpgradeOption> upgrades;
};

// After the upgrade step (the night marked complete, the state at the next night's start):
// what the receipt closes with and the way on.
struct SettledView {
    std::string receipt;  // the summary before the pick's lines
    std::string acquired; // "已获得设备：…\n", empty without a piece
    std::int32_t completedNight{0};
    std::int32_t nextNight{0};
    bool saved{false};
    bool mayChange{false};               // another piece may still be picked
    std::vector<UpgradeOption> upgrades; // with the taken one marked
};

class NightFlow {
public:
    explicit NightFlow(NightFlowSources sources);
    NightFlow(const NightFlow&) = delete;
    NightFlow& operator=(const NightFlow&) = delete;

    // The run's state: a state a failed save kept in memory (continued only), else the save
    // when continuing, else a new run in the nights' story version. The read lines follow the
    // story's renames.
    void LoadState(std::optional<Core::GameState> kept, bool continuing);
    // Opens the night the state stands on, or its backup's; false with the reason.
    bool OpenNight(std::string& error);
    // A night that cannot open: nothing continued is saved over, and the player's line.
    void FailStart();
    bool StartFailed() const { return _startFailed; }
    bool Continued() const { return _loaded.has_value(); }
    // The night opened from the backup after the main save's night failed to.
    bool FromBackup() const { return _fromBackupAfterFailure; }
    // Rebuilds the history from the state's keys (the nights they name are read again).
    void RebuildHistory(ReadingHistory& history) const;
    // Logs what a story update changed, keeps the file as it was read, and says what the
    // player is told. Resumed before where it stood, taken one-time choices lead on.
    StoryUpdate ReportStoryUpdate();
    // The notice of a story update stays until the first step; true once when it goes.
    void StoryNoticeShown() { _storyNoticeShown = true; }
    bool TakeStoryNoticeDismissal() { return std::exchange(_storyNoticeShown, false); }

    Core::GameState* State() const;
    bool HasSession() const { return _session != nullptr; }
    const Narrative::NarrativeSession* Session() const { return _session.get(); }
    bool AtNightStart() const;
    std::int32_t NightCount() const;

    // The node on screen; adds its line to `history` when given.
    NodeView Present(ReadingHistory* history);
    // The steps: continue and a choice. Each marks the node it arrived at read and saves;
    // refused with the session's error, nothing changed.
    bool TryAdvance(std::string& error);
    bool TryChoose(std::string_view choiceId, ReadingHistory* history, std::string& error);
    // The read lines go with the checkpoints; then the state is saved. The steps and the
    // closings save by themselves; TakeCheckpoints says what those saves did since the last
    // look (saved: the last one; written and noticeChanged: any of them).
    Checkpoint SaveCheckpoint();
    std::optional<Checkpoint> TakeCheckpoints() { return std::exchange(_checkpoints, std::nullopt); }
    const SaveStanding& SaveState() const { return _save; }

    // The end of the night, once the player continues from a terminal node.
    NightClosing Closing() const;
    bool Closed() const { return _closed; }
    bool FinalEnding() const { return _finalEnding; }
    SettlementView Settle();
    // The first pick completes the night; a later one changes it. Refused with the reason.
    std::optional<SettledView> TryPickUpgrade(const std::string& equipmentId, std::string& error);
    std::optional<SettledView> CompleteWithoutUpgrade();
    bool UpgradeDone() const { return _upgradeSelected; }
    // The ending's archive summary, after the entry is written and saved.
    std::string FinishEnding();
    std::string FinishReplay();

    std::vector<NightLogLine> TakeLog() { return std::exchange(_log, {}); }

private:
    bool TryOpenNight(std::string& error);
    bool TryOpenBackupNight(std::string& error);
    void LogRuleFaults(const Narrative::NarrativeDatabase& database);
    void KeepUnreadMainAside();
    bool TryPassTakenChoice(std::string_view choiceId);
    void MarkCurrentNodeRead();
    SettledView FinishSettledNight(std::string acquired);
    std::vector<UpgradeOption> Marked(const std::string& taken) const;
    void Warn(std::string text) { _log.push_back({NightLogLine::Level::Warning, std::move(text)}); }
    void Fail(std::string text) { _log.push_back({NightLogLine::Level::Error, std::move(text)}); }

    NightFlowSources _sources;
    std::vector<NightLogLine> _log;
    // The session walks the night's nodes and the state in place, so both are declared
    // before it and outlive it.
    std::optional<Narrative::NarrativeDatabase> _database;
    std::unique_ptr<Core::GameState> _state;
    std::unique_ptr<Narrative::NarrativeSession> _session;
    std::optional<SaveLoadResult> _loaded; // the save this flow continued, if any
    std::string _resumedFrom;              // a saved node this night could not enter, and why
    bool _fromBackupAfterFailure{false};
    bool _startFailed{false};
    bool _passTakenChoices{false};
    bool _storyNoticeShown{false};
    bool _lineRead{false};
    SaveStanding _save;
    std::optional<Checkpoint> _checkpoints;
    bool _closed{false};
    bool _finalEnding{false};
    bool _upgradeSelected{false};
    std::string _chosenUpgrade;         // the piece picked on this settlement, while it may change
    std::vector<UpgradeOption> _offers; // on this settlement
    std::int32_t _completedNight{0};
    std::string _summary; // the receipt without the lines of the pick
};

} // namespace Quietwick::Systems
