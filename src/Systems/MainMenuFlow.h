#pragma once

#include "Core/GameState.h"
#include "Systems/SaveService.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

// What the main menu offers, read from the save slot: a game to continue, chapter selection
// once the game is completed, what its buttons say and the line above them.
struct MainMenuState {
    static constexpr std::string_view ContinueText = "继续游戏";
    // A save is there but does not load: continue starts a new run, and the player hears now
    // that the old save is kept, not lost.
    static constexpr std::string_view UnreadableSaveNotice =
        "存档读不出来，只能从第一夜重新开始。旧存档会原样保留。";
    static constexpr std::string_view RestartText = "从第一夜重新开始";

    bool hasSave{false};    // continue is open and the one thing to do next; a new game asks first
    bool completed{false};  // chapter selection is open
    bool unreadable{false}; // the save did not load; loadError says why, for the log
    std::string loadError;
    std::string notice; // empty: none

    std::string_view ContinueLabel() const { return unreadable ? RestartText : ContinueText; }
    std::string_view ChapterLabel() const { return completed ? "章节选择" : "章节选择（通关后）"; }

    // Reads the slot; nullptr is no save.
    static MainMenuState Read(const SaveService* saves);
    // After a save was imported: the slot read afresh, the import's own line the notice.
    static MainMenuState AfterImport(const SaveService* saves, std::string line);
};

// A line for the log, which the menu writes through the engine.
struct MenuLogLine {
    enum class Level { Warning, Error };
    Level level;
    std::string text;
    bool operator==(const MenuLogLine&) const = default;
};

// Chapter selection over a completed game: which nights open, and a chosen one prepared from
// the save and saved in its place. The replay is saved in the ids of the current nights, so
// the save as an older story wrote it is kept aside first, as the game screen keeps it when it
// continues one.
class ChapterSelection {
public:
    static constexpr std::string_view MissingStateError = "章节选择缺少存档状态。";

    struct Chapter {
        std::int32_t night;
        std::string_view title;
        bool open;
    };
    struct Outcome {
        bool launch{false};                  // saved: the game screen continues it
        std::optional<SaveProblem> notSaved; // the replay could not be saved: tell the player
        std::vector<MenuLogLine> log;
    };

    // nullopt unless the slot loads and the game is complete.
    static std::optional<ChapterSelection> Open(const SaveService& saves);

    // Nights 1 to the last, in order.
    std::vector<Chapter> Chapters() const;
    // Prepares the night's replay and saves it. Preparing changes the state this selection
    // holds, as a replay does; a chapter that cannot be prepared saves nothing.
    Outcome Select(SaveService& saves, std::int32_t night);

private:
    ChapterSelection(Core::GameState state, SaveLoadResult loaded);

    Core::GameState _state;
    std::optional<SaveLoadResult> _load; // what was read, until its file is kept aside
};

} // namespace Quietwick::Systems
