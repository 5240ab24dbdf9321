#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Label.h"
#include "Systems/SaveTransfer.h"

#include <functional>
#include <optional>
#include <string>

namespace Quietwick::UI {

class SettingsPanel;

// 导出存档 and 导入存档 in the settings, where the platform has a file exchange: the save
// and settings leave as one file, and a file brought in is checked by the save reader and
// replaces the save only once the player confirms (the replaced one is kept aside).
class SaveTransferRows : public Engine::ComponentOf<SaveTransferRows> {
public:
    static constexpr const char* NothingToExport = "还没有可导出的存档。";
    static constexpr const char* ImportedText = "存档已导入。";

    Engine::Ref<Engine::Label> status;                 // the result, under the two rows
    Engine::Ref<Engine::GameObject> confirmationPanel; // asks before a save is replaced
    // After an import succeeded, with the line to show; the screen beneath reloads.
    std::function<void(const std::string&)> imported;

    void Export();
    // Asks the platform for a file; a readable one is held until confirmed.
    void RequestImport();
    void ConfirmImport();
    void CancelImport();
    bool ConfirmationOpen() const { return confirmationPanel && confirmationPanel->ActiveSelf(); }

private:
    void Show(const std::string& text);
    void Import();

    std::optional<Systems::SaveTransferFile> _pending;
};

// Adds the two rows and the status line to the settings panel, and the confirmation under
// canvas (drawn over the panel): <canvas>/ImportConfirmationPanel/SafeArea/Card/
// {Question, ConfirmButton, CancelButton}. Builds nothing and returns null where the
// platform has no file exchange.
SaveTransferRows* BuildSaveTransferRows(SettingsPanel& settings, Engine::GameObject& canvas);

} // namespace Quietwick::UI
