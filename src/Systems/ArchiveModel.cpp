/*
 * Turns a loaded save into the text pages of the archive menu. Read takes the save once and leaves
 * the model in one of three conditions: no save, a save with an error, or a save with a state.
 * OpeningText and PageText then choose their text from that alone and do not go back to the
 * SaveService. The static page builders need only a GameState, and they take their wording from
 * ArchiveCatalog.
 */
#include "Systems/ArchiveModel.h"

#include "Base/Text.h"
#include "Systems/SaveService.h"

namespace Quietwick::Systems {

namespace {

// Returns the format unchanged when the token is absent. The inserted value is not searched again,
// so a value that contains the token cannot expand further.
std::string ReplaceFirst(std::string_view format, std::string_view token, std::string_view value) {
    std::string text(format);
    if (const auto at = text.find(token); at != std::string::npos) {
        text.replace(at, token.size(), value);
    }
    return text;
}

} // namespace

ArchiveModel ArchiveModel::Read(const SaveService* saves) {
    ArchiveModel model;
    if (saves == nullptr || !saves->HasAnySave()) {
        return model;
    }
    // Set before loading, so a save that fails to load is still told apart from an empty slot in
    // OpeningText.
    model._saveFound = true;
    const SaveLoadResult loaded = saves->Load();
    if (loaded.Success()) {
        model._state = *loaded.Data();
    } else {
        model._loadError = loaded.Error();
    }
    return model;
}

std::string ArchiveModel::OpeningText() const {
    if (_state) {
        return GuestsPage(*_state);
    }
    if (_saveFound) {
        // The reader's own words are for the log; the player reads what it means.
        return "档案读取失败：\n" + std::string(UnreadableText);
    }
    return std::string(NoSaveText);
}

std::optional<std::string> ArchiveModel::PageText(Page page) const {
    if (!_state) {
        return std::nullopt;
    }
    switch (page) {
    case Page::Guests:
        return GuestsPage(*_state);
    case Page::Clues:
        return CluesPage(*_state);
    case Page::Endings:
        return EndingsPage(*_state);
    }
    return std::nullopt;
}

std::string ArchiveModel::GuestsPage(const Core::GameState& state) {
    std::string text = "核心顾客\n\n";
    for (const ArchiveCatalog::Guest& guest : ArchiveCatalog::Guests) {
        const int relation = state.GetRelation(guest.id);
        text += ReplaceFirst(guest.heading, "{0}", std::to_string(relation));
        text += std::string(ArchiveCatalog::RelationInWords(relation)) + "\n";
        text += guest.description;
    }
    return text;
}

std::string ArchiveModel::CluesPage(const Core::GameState& state) {
    const Core::IdList& clues = state.unlockedClues;
    std::string text = "已发现线索 " + std::to_string(clues.size()) + "\n\n";
    if (clues.empty()) {
        text += "• 暂无";
    }
    for (const std::string& clue : clues) {
        text += "• " + ClueName(clue) + "\n";
    }
    // Each clue line ends with a line break, and the trim removes the one after the last clue.
    return std::string(Base::Text::Trim(text));
}

std::string ArchiveModel::EndingsPage(const Core::GameState& state) {
    std::string text = "结局图鉴\n\n";
    for (std::size_t i = 0; i < ArchiveCatalog::Endings.size(); ++i) {
        if (i > 0) {
            text += "\n\n";
        }
        const ArchiveCatalog::Ending& ending = ArchiveCatalog::Endings[i];
        text += state.HasEnding(ending.id) ? "◆ " + std::string(ending.title) : std::string("◇ ？？？");
    }
    return text;
}

std::string ArchiveModel::ClueName(std::string_view clueId) {
    const ArchiveCatalog::Clue* clue = ArchiveCatalog::FindClue(clueId);
    // FindClue returns nullptr for an id outside the table, so the pointer is tested before its
    // name is read.
    return std::string(clue != nullptr ? clue->name : clueId);
}

} // namespace Quietwick::Systems
