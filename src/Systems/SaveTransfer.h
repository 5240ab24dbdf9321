#pragma once

#include "Core/GameState.h"
#include "Engine/Platform/Preferences.h"
#include "Systems/SaveService.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quietwick::Systems {

// An import read and checked: the save as SaveService would load it, and the settings'
// preferences it carried (known keys only), by key.
struct SaveTransferFile {
    Core::GameState save;
    std::vector<std::pair<std::string, double>> preferences;
};

// The one file a player carries a save in: a JSON object with a format tag and version, the
// save file's own text ("save", a string, byte for byte what SaveService writes) and the
// settings' preferences ("preferences", key to number).
class SaveTransfer {
public:
    static constexpr std::string_view FormatTag = "quietwick-save-export";
    static constexpr int FormatVersion = 1;
    // The save escaped inside a string grows by a fraction; anything larger is not ours.
    static constexpr std::size_t MaxFileBytes = 2 * SaveService::MaxFileBytes;
    static constexpr const char* FileName = "quietwick-save.json";

    // The preferences the settings read: every key GameSettingsService and ReaderSettings
    // store, as stored now. Absent keys are left out.
    static std::string Write(const Core::GameState& save, const Engine::IPreferences& preferences);

    // Checks text as an import: size, tag, version, both parts, the save through
    // SaveService's reader. Fails with a message for the player, in Chinese.
    static Base::Result<SaveTransferFile> Read(std::string_view text);
    static bool TryRead(std::string_view text, SaveTransferFile& file, std::string& error);

    // Writes the imported save through service, after keeping the save it replaces aside
    // ("save.before-import-<time>.json", named in kept), then the preferences, flushed.
    // Nothing is written when keeping the old save fails; a failed save leaves it in place.
    static SaveOperationResult Import(SaveTransferFile file, SaveService& service,
                                      Engine::IPreferences& preferences, std::string& kept);
};

} // namespace Quietwick::Systems
