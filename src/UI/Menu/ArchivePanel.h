#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/ScrollView.h"
#include "Systems/ArchiveModel.h"

#include <optional>
#include <string>

namespace Quietwick::Systems {
class SaveService;
}

namespace Quietwick::UI {

class SoundscapeController;

// The archive panel of the main menu: three tabs over one page that scrolls. Each opening
// reads the save afresh; the pages show what that reading held (Systems::ArchiveModel), the
// tab of the page shown marked, and the tabs are live only when it held a state. A page is
// shown from its top. Every binding may be left empty; without the panel and the page,
// nothing is read.
class ArchivePanel : public Engine::ComponentOf<ArchivePanel> {
public:
    using Page = Systems::ArchiveModel::Page;

    Engine::Ref<Engine::GameObject> panel; // what Open shows and Close hides
    Engine::Ref<Engine::Label> content;
    Engine::Ref<Engine::ScrollView> scroll;
    Engine::Ref<Engine::Button> guestsTab;
    Engine::Ref<Engine::Button> cluesTab;
    Engine::Ref<Engine::Button> endingsTab;
    Engine::Ref<SoundscapeController> soundscape; // a page's sound

    // Shows the panel at the guests, or at the line that says why there are no pages.
    void Open(const Systems::SaveService* saves);
    void Close();
    bool IsOpen() const { return panel && panel->ActiveSelf(); }

    // A tab: the page of the last opening; nothing without pages.
    void Show(Page page);
    void ShowGuests() { Show(Page::Guests); }
    void ShowClues() { Show(Page::Clues); }
    void ShowEndings() { Show(Page::Endings); }

private:
    Engine::Ref<Engine::Button> TabOf(Page page) const;
    void ShowPage(const Engine::Ref<Engine::Button>& tab, std::string text);
    void SetTabs(bool interactable);

    std::optional<Systems::ArchiveModel> _model;
};

// Builds the panel as a full-screen overlay under `canvas`, hidden, and returns its component
// (on the overlay object):
//   <canvas>/ArchivePanel/SafeArea/Card/{GuestsTab, CluesTab, EndingsTab, Page/Scroll/Content,
//                                        CloseButton}
ArchivePanel& BuildArchivePanel(Engine::GameObject& canvas);

} // namespace Quietwick::UI
