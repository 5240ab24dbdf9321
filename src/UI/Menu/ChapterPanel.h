#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Systems/MainMenuFlow.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Quietwick::UI {

// The chapter selection panel of the main menu: a button a night, copied from a hidden
// template into the list on each opening (those of the last opening go), live where the
// night opens. Which nights there are and what a choice does are the caller's
// (Systems::ChapterSelection). Every binding may be left empty; without the panel, the list
// and the template, nothing opens.
class ChapterPanel : public Engine::ComponentOf<ChapterPanel> {
public:
    Engine::Ref<Engine::GameObject> panel; // what Show shows and Close hides
    Engine::Ref<Engine::GameObject> list;
    Engine::Ref<Engine::Button> buttonTemplate;

    bool CanShow() const { return panel && list && buttonTemplate; }
    // A tap on a chapter's button calls select with its night.
    void Show(const std::vector<Systems::ChapterSelection::Chapter>& chapters,
              std::function<void(std::int32_t night)> select);
    void Close();
    bool IsOpen() const { return panel && panel->ActiveSelf(); }

private:
    void ClearButtons();

    std::vector<Engine::Ref<Engine::Button>> _buttons;
};

// Builds the panel as a full-screen overlay under `canvas`, hidden, and returns its component
// (on the overlay object):
//   <canvas>/ChapterPanel/SafeArea/Card/{Note, List/Chapter_1..5, ChapterButtonTemplate,
//                                        CloseButton}
ChapterPanel& BuildChapterPanel(Engine::GameObject& canvas);

} // namespace Quietwick::UI
