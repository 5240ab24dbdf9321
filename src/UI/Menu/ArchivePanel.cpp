/*
 * Shows a save's archive as one text at a time under three tabs, and builds the objects for it.
 * Open reads the save into _model; later tab taps take their text from that model without reading
 * the save again. Both paths end in ShowPage, which sets the text, the sound, the tab marks and
 * the scroll position. BuildArchivePanel wires the buttons to the component and fills its
 * bindings.
 */
#include "UI/Menu/ArchivePanel.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/SaveService.h"
#include "UI/SoundscapeController.h"
#include "UI/Theme.h"

namespace Quietwick::UI {

void ArchivePanel::Open(const Systems::SaveService* saves) {
    if (!panel || !content) {
        return;
    }
    panel->SetActive(true);
    _model = Systems::ArchiveModel::Read(saves);
    if (!_model->LoadError().empty()) {
        Engine().Log().Warning("档案读取失败：" + _model->LoadError());
    }
    SetTabs(_model->HasPages());
    // Without pages a null tab goes in, so ShowPage leaves the bound tabs unmarked above the
    // opening text.
    ShowPage(_model->HasPages() ? guestsTab : nullptr, _model->OpeningText());
}

void ArchivePanel::Close() {
    // _model stays in place while the panel is hidden; the next Open replaces it.
    if (panel) {
        panel->SetActive(false);
    }
}

void ArchivePanel::Show(Page page) {
    // _model is empty until the first Open, so an earlier tab call does nothing.
    if (!content || !_model) {
        return;
    }
    // A page with no text changes nothing: the old page keeps its text and its mark, and no sound
    // plays.
    if (std::optional<std::string> text = _model->PageText(page)) {
        ShowPage(TabOf(page), std::move(*text));
    }
}

Engine::Ref<Engine::Button> ArchivePanel::TabOf(Page page) const {
    switch (page) {
    case Page::Guests:
        return guestsTab;
    case Page::Clues:
        return cluesTab;
    case Page::Endings:
        return endingsTab;
    }
    return nullptr;
}

void ArchivePanel::SetTabs(bool interactable) {
    for (const Engine::Ref<Engine::Button>* tab : {&guestsTab, &cluesTab, &endingsTab}) {
        if (*tab) {
            (*tab)->SetInteractable(interactable);
        }
    }
}

// Writes a page, marks its tab as the selected one and shows the page from its top.
void ArchivePanel::ShowPage(const Engine::Ref<Engine::Button>& tab, std::string text) {
    // content is not tested here; Open and Show both check it before they call.
    content->SetText(text);
    if (soundscape) {
        soundscape->PlayInterface("ui_page");
    }
    for (const Engine::Ref<Engine::Button>* each : {&guestsTab, &cluesTab, &endingsTab}) {
        if (*each) {
            // Each bound tab is set on each call, not just the new one, which is how the previous
            // mark goes out.
            if (auto* look = (*each)->GetComponent<Theme::ButtonLook>()) {
                look->SetSelected(*each == tab && tab);
            }
        }
    }
    // This comes after the new text is set, so that a position reached in the last page does not
    // carry over.
    if (scroll) {
        scroll->ScrollToTop();
    }
}

ArchivePanel& BuildArchivePanel(Engine::GameObject& canvas) {
    using Theme::ButtonStyle;
    using Theme::Space::TapHeight;
    constexpr float Padding = Theme::Space::CardPadding;

    Engine::GameObject& card = Theme::Overlay(canvas, "ArchivePanel", "顾客档案");
    Engine::GameObject& overlay = Theme::OverlayOf(card);
    auto& archive = overlay.AddComponent<ArchivePanel>();
    // The component sits on the very object it hides, so Open has to be called from outside the
    // overlay.
    archive.panel = overlay;
    const Engine::Ref<ArchivePanel> target(archive);

    // The two member pointers let one loop wire a tab's action and also store the button in the
    // field that TabOf returns.
    struct Tab {
        const char* name;
        const char* caption;
        void (ArchivePanel::*action)();
        Engine::Ref<Engine::Button> ArchivePanel::*binding;
    };
    const Tab tabs[] = {
        {"GuestsTab", "顾客", &ArchivePanel::ShowGuests, &ArchivePanel::guestsTab},
        {"CluesTab", "线索", &ArchivePanel::ShowClues, &ArchivePanel::cluesTab},
        {"EndingsTab", "结局", &ArchivePanel::ShowEndings, &ArchivePanel::endingsTab},
    };
    constexpr float TabWidth = 1.0f / 3.0f;
    constexpr float Gap = Theme::Space::Small;
    for (int i = 0; i < 3; ++i) {
        Engine::Button& tab = Theme::MakeButton(card, tabs[i].name, tabs[i].caption, ButtonStyle::Tab);
        Theme::OnClick(tab, target, tabs[i].action);
        const float left = TabWidth * static_cast<float>(i);
        // The middle tab (i = 1) runs from 1/3 to 2/3 of the card's width, less Gap / 2 at both
        // sides. Two neighbours' halves add up to one Gap, while the outer edges of the first and
        // last tab keep the full Padding.
        Theme::Place(tab.Object(), {left, 1}, {left + TabWidth, 1},
                     {i == 0 ? Padding : Gap / 2, -Theme::CardContentTop - TapHeight},
                     {i == 2 ? -Padding : -Gap / 2, -Theme::CardContentTop});
        archive.*tabs[i].binding = tab;
    }
    // The page lies between the tabs and the close button.
    Engine::GameObject& view = card.CreateChild("Page");
    // The top inset counts the row of tabs, which is TapHeight deep, plus a Medium space beneath
    // it.
    Theme::Fill(view, Padding, Theme::CardContentTop + TapHeight + Theme::Space::Medium, Padding,
                Theme::CardButtonBand);
    Engine::ScrollView* scroll = nullptr;
    Engine::Label& content = Theme::ScrolledText(view, "Scroll", "", &scroll);
    content.Object().SetName("Content");
    content.SetRichText(false); // clue ids come from story files
    Engine::Button& close = Theme::MakeButton(card, "CloseButton", "返回", ButtonStyle::Secondary);
    Theme::OnClick(close, target, &ArchivePanel::Close);
    Theme::BottomBand(close.Object(), Padding, TapHeight, Padding);
    archive.content = content;
    archive.scroll = scroll;
    // soundscape is not bound here, so pages turn silently until the caller sets it.
    return archive;
}

} // namespace Quietwick::UI
