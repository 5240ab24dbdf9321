#pragma once

#include "Core/GameState.h"
#include "Systems/ArchiveCatalog.h"

#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::Systems {

class SaveService;

// The archive of guests, clues and endings as the menu shows it, read from the save: each
// guest with the relation as a number and in words, the clues found by name, the endings
// reached by title and the others locked. Without a save, or with one that does not load,
// there are no pages, only a line that says why.
class ArchiveModel {
public:
    enum class Page { Guests, Clues, Endings };

    static constexpr std::string_view NoSaveText = "尚无顾客档案。\n在夜班中观察异常，线索会自动记录在这里。";
    // After the heading "档案读取失败：".
    static constexpr std::string_view UnreadableText = "存档读不出来，原文件还留在存档文件夹里，没有被改动。";

    // Reads the slot; nullptr or an empty slot is no save.
    static ArchiveModel Read(const SaveService* saves);

    // Whether there are pages to switch between (the tabs are live).
    bool HasPages() const { return _state.has_value(); }
    // The reader's own words when the save did not load, for the log; empty otherwise.
    const std::string& LoadError() const { return _loadError; }
    // What an opening shows: the guests, or the line that says why there are no pages.
    std::string OpeningText() const;
    // A page's text; nullopt without pages.
    std::optional<std::string> PageText(Page page) const;

    static std::string GuestsPage(const Core::GameState& state);
    static std::string CluesPage(const Core::GameState& state);
    static std::string EndingsPage(const Core::GameState& state);
    // The clue's archive name, or the id itself when it has none (a clue of a newer night).
    static std::string ClueName(std::string_view clueId);

private:
    ArchiveModel() = default;

    std::optional<Core::GameState> _state;
    bool _saveFound{false};
    std::string _loadError;
};

} // namespace Quietwick::Systems
