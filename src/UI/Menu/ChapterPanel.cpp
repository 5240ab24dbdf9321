/*
 * Fills a list with one button for each chapter handed in, and passes a tap on to the caller's
 * function. Show removes the buttons of the last opening before it copies the template again, and
 * _buttons exists to find those copies. BuildChapterPanel must bind the panel, the list and the
 * template before Show does anything.
 */
#include "UI/Menu/ChapterPanel.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "UI/Theme.h"

#include <string>

namespace Quietwick::UI {

void ChapterPanel::Show(const std::vector<Systems::ChapterSelection::Chapter>& chapters,
                        std::function<void(std::int32_t night)> select) {
    if (!CanShow()) {
        return;
    }
    // Without this, opening the panel again would add a second set of buttons below the first.
    ClearButtons();
    panel->SetActive(true);
    for (const Systems::ChapterSelection::Chapter& chapter : chapters) {
        Engine::GameObject& copy = Engine().Instantiate(buttonTemplate->Object(), list.Get());
        // The template is kept inactive, so the copy is switched on here.
        copy.SetActive(true);
        copy.SetName("Chapter_" + std::to_string(chapter.night));
        Engine::Button* button = copy.GetComponent<Engine::Button>();
        // Handlers that came along from the template go first, so that a tap runs only the one
        // added next.
        button->RemoveAllClickHandlers();
        // The function and the night are captured by value, because the handler runs long after
        // this call and its chapter list may be gone.
        button->AddClickHandler([select, night = chapter.night] { select(night); });
        // A night that is not open still gets its button, only not a live one.
        button->SetInteractable(chapter.open);
        if (auto* label = copy.GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
            label->SetText(chapter.title);
        }
        _buttons.emplace_back(button);
    }
}

void ChapterPanel::ClearButtons() {
    for (const auto& button : _buttons) {
        // Empty references are skipped, and the list is cleared either way.
        if (button) {
            button->Object().Destroy();
        }
    }
    _buttons.clear();
}

void ChapterPanel::Close() {
    // The buttons stay until the next Show, which clears them.
    if (panel) {
        panel->SetActive(false);
    }
}

ChapterPanel& BuildChapterPanel(Engine::GameObject& canvas) {
    using Theme::Space::CardPadding;
    using Theme::Space::TapHeight;

    Engine::GameObject& card = Theme::Overlay(canvas, "ChapterPanel", "章节选择");
    Engine::GameObject& overlay = Theme::OverlayOf(card);
    auto& chapters = overlay.AddComponent<ChapterPanel>();
    chapters.panel = overlay;
    const Engine::Ref<ChapterPanel> target(chapters);

    Engine::Label& note =
        Theme::Text(card, "Note", "重读任意一夜。获得的线索与关系会保留，不重复发放结算奖励。",
                    Theme::Type::Caption, Theme::Palette::TextDim, Engine::TextAlignment::TopLeft);
    Theme::TopBand(note.Object(), Theme::CardContentTop, 110, CardPadding);
    // The list lies between the note and the close button.
    Engine::GameObject& list = card.CreateChild("List");
    // The note's band is 110 deep, so a start at 130 leaves 20 between the note and the list.
    Theme::Fill(list, CardPadding, Theme::CardContentTop + 130, CardPadding, Theme::CardButtonBand);
    auto& layout = list.AddComponent<Engine::VerticalLayout>();
    layout.SetSpacing(Theme::Space::Medium);
    layout.SetChildHeight(TapHeight);

    // The template hangs on the card and not in the list, so the list's layout does not give it a
    // row.
    auto& chapterTemplate =
        Theme::MakeButton(card, "ChapterButtonTemplate", "", Theme::ButtonStyle::Secondary);
    chapterTemplate.Object().SetActive(false);
    Engine::Button& close = Theme::MakeButton(card, "CloseButton", "返回", Theme::ButtonStyle::Secondary);
    Theme::OnClick(close, target, &ChapterPanel::Close);
    Theme::BottomBand(close.Object(), CardPadding, TapHeight, CardPadding);
    chapters.list = list;
    chapters.buttonTemplate = chapterTemplate;
    return chapters;
}

} // namespace Quietwick::UI
