/*
 * Turns the save slot into what the main menu shows and runs chapter replay from a completed save.
 * MainMenuState is a snapshot of one read, so it must be read again after the slot changes.
 * ChapterSelection holds its own copy of the state from Open onwards: Chapters queries it, and
 * Select prepares it, keeps a migrated save's file aside and then saves.
 */
#include "Systems/MainMenuFlow.h"

#include "Core/GameStateMarkers.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/ChapterReplayService.h"

namespace Quietwick::Systems {

MainMenuState MainMenuState::Read(const SaveService* saves) {
    MainMenuState state;
    state.hasSave = saves != nullptr && saves->HasAnySave();
    if (!state.hasSave) {
        return state;
    }
    const SaveLoadResult loaded = saves->Load();
    if (loaded.Success()) {
        state.completed = loaded.Data()->HasFlag(Core::GameStateMarkers::GameCompleteFlag);
    } else {
        state.unreadable = true;
        state.loadError = loaded.Error();
        state.notice = std::string(UnreadableSaveNotice);
    }
    return state;
}

MainMenuState MainMenuState::AfterImport(const SaveService* saves, std::string line) {
    // The import's line replaces the unreadable notice, but unreadable and loadError stay, so
    // ContinueLabel still offers a restart.
    MainMenuState state = Read(saves);
    state.notice = std::move(line);
    return state;
}

ChapterSelection::ChapterSelection(Core::GameState state, SaveLoadResult loaded)
    : _state(std::move(state)), _load(std::move(loaded)) {}

std::optional<ChapterSelection> ChapterSelection::Open(const SaveService& saves) {
    SaveLoadResult loaded = saves.Load();
    if (!loaded.Success() || !loaded.Data()->HasFlag(Core::GameStateMarkers::GameCompleteFlag)) {
        return std::nullopt;
    }
    // The state is copied out here, where the load is known to hold one: copied in the
    // constructor, GCC's optimiser cannot see that and warns of an unset optional.
    Core::GameState state = *loaded.Data();
    return ChapterSelection(std::move(state), std::move(loaded));
}

std::vector<ChapterSelection::Chapter> ChapterSelection::Chapters() const {
    std::vector<Chapter> chapters;
    // Nights count from 1, and closed ones are listed too, with open false.
    for (std::int32_t night = 1; night <= ChapterReplayService::NightCount; ++night) {
        chapters.push_back(
            {night, ArchiveCatalog::NightTitle(night), ChapterReplayService::CanOpenChapter(&_state, night)});
    }
    return chapters;
}

ChapterSelection::Outcome ChapterSelection::Select(SaveService& saves, std::int32_t night) {
    Outcome outcome;
    std::string error;
    // Returning here leaves _load in place, so a later Select can still keep the old file aside.
    if (!ChapterReplayService::Prepare(&_state, night, error)) {
        outcome.log.push_back({MenuLogLine::Level::Error, std::move(error)});
        return outcome;
    }
    // This must come before Save replaces the slot's file. A failed copy is logged and does not
    // stop the replay.
    if (_load && _load->StoryMigration().changed) {
        std::string kept;
        if (saves.TryKeepLoadedFile(*_load, kept, error)) {
            outcome.log.push_back({MenuLogLine::Level::Warning, "剧情更新前的存档已原样留作 " + kept + "。"});
        } else {
            outcome.log.push_back({MenuLogLine::Level::Error, "剧情更新前的存档没能另存：" + error});
        }
    }
    // Dropped whether or not the copy or the save succeeds, so a second Select makes no further
    // attempt to keep the file.
    _load.reset();
    const SaveOperationResult saved = saves.Save(&_state);
    // A save whose only trouble was the backup's rotation is still a save.
    if (!saved.Warning().empty()) {
        outcome.log.push_back({MenuLogLine::Level::Warning, saved.Warning()});
    }
    if (saved.Success()) {
        outcome.launch = true;
    } else {
        outcome.log.push_back({MenuLogLine::Level::Error, saved.Error()});
        // Set only when Save fails; a failed Prepare leaves both launch false and notSaved empty,
        // with the log alone giving the reason.
        outcome.notSaved = saved.Problem();
    }
    return outcome;
}

} // namespace Quietwick::Systems
