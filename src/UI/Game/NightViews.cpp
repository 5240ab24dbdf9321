/*
 * Puts the night's state into the widgets of the game screen: choices, meters, notices, the
 * end-of-night panel, the leave question and the reader buttons. The views work on references
 * bound from outside and test them first, so a missing part is passed over. Buttons that vary by
 * night are copied from a template with CopyButton, kept in a list, and destroyed before the next
 * set is made. Taps go back out through callbacks such as tapped, picked and leave, so what a tap
 * does to the story is decided elsewhere. NightEndPanel expects Offer before ShowSettled, which
 * works on the buttons Offer made.
 */
#include "UI/Game/NightViews.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/RectTransform.h"
#include "UI/Game/EndingSequence.h"
#include "UI/Game/HistoryPanel.h"
#include "UI/Game/SettlementReceipt.h"
#include "UI/Game/StoryUpdateNotices.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SaveNotices.h"
#include "UI/SettingsPanel.h"
#include "UI/Theme.h"

#include <algorithm>
#include <utility>

namespace Quietwick::UI {

namespace {

// What a player picks on the upgrade area: the name, and the description on a second,
// smaller and dimmer line.
// The description is lighter on a taken upgrade, to read on its chosen face.
std::string UpgradeLabel(std::string_view name, std::string_view description, float descriptionSize,
                         bool taken = false) {
    std::string label(name);
    // The cast cuts the size to a whole number, so 27.9 goes into the tag as 27.
    label += "\n<size=" + std::to_string(static_cast<int>(descriptionSize)) +
             "><color=" + (taken ? "#D5DEE6" : "#A3AEBA") + ">";
    label += description;
    label += "</color></size>";
    return label;
}

void SetLabelSize(const Engine::Button* button, float size) {
    if (button == nullptr) {
        return;
    }
    // Inactive labels count too, because this is also called on templates, which stay hidden.
    if (auto* label = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        label->SetFontSize(size);
    }
}

void DestroyAll(std::vector<Engine::Ref<Engine::Button>>& buttons) {
    for (const Engine::Ref<Engine::Button>& button : buttons) {
        // A reference whose button is already gone is passed over, and the list is emptied either
        // way.
        if (button) {
            button->Object().Destroy();
        }
    }
    buttons.clear();
}

} // namespace

Engine::Button* CopyButton(const Engine::Button& original, Engine::GameObject& parent, std::string name) {
    Engine::GameObject& copy = original.Engine().Instantiate(original.Object(), &parent);
    copy.SetName(std::move(name));
    // The template is hidden and its copy starts out the same, so the copy has to be shown.
    copy.SetActive(true);
    Engine::Button* button = copy.GetComponent<Engine::Button>();
    if (button != nullptr) {
        // Without this a tap on the copy could also run what was bound to the template; callers
        // add their own handler afterwards. The result is null when the copied object has no
        // button, so callers test it.
        button->RemoveAllClickHandlers();
    }
    return button;
}

void SetButtonLabel(Engine::Button* button, std::string_view label) {
    if (button == nullptr) {
        return;
    }
    if (auto* text = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        text->SetText(label);
    }
}

void ChoiceList::Clear() {
    DestroyAll(_buttons);
}

void ChoiceList::Open(bool offered) {
    if (root) {
        root->SetActive(offered);
    }
    if (scroll) {
        scroll->ScrollToTop();
    }
}

bool ChoiceList::Add(const Narrative::ChoiceData& choice, bool waiting) {
    if (!Bound()) {
        return false;
    }
    Engine::Button* button = CopyButton(*buttonTemplate, *root, "Choice_" + choice.id);
    if (button == nullptr) {
        return true;
    }
    // The handler keeps a reference to the list and its own copy of the id, since the list may be
    // gone by the time of the tap and the choice's data is not held here. The callback is looked
    // up at the tap, so it may be bound after the buttons are made.
    button->AddClickHandler([self = Engine::Ref<ChoiceList>(this), choiceId = choice.id] {
        if (self && self->tapped) {
            self->tapped(choiceId);
        }
    });
    // A choice always takes its tap (the first one finishes a line still appearing); it looks
    // held back until the line is complete.
    if (auto* look = button->GetComponent<Theme::ButtonLook>()) {
        look->SetWaiting(waiting);
    }
    SetButtonLabel(button, choice.text);
    _buttons.emplace_back(button);
    return true;
}

bool ChoiceList::Show(const std::vector<const Narrative::ChoiceData*>& offered, bool waiting) {
    // The last node's buttons go first, or the new ones would be stacked beneath them.
    Clear();
    Open(!offered.empty());
    bool made = true;
    for (const Narrative::ChoiceData* choice : offered) {
        // Add stands before the && so that the remaining choices are still tried after one has
        // failed; the other way round, the first false would end the adding.
        made = Add(*choice, waiting) && made;
    }
    return made;
}

void ChoiceList::SetWaiting(bool waiting) {
    for (const Engine::Ref<Engine::Button>& button : _buttons) {
        // The look is changed only where it differs, so repeating the call with the same value
        // restyles nothing.
        if (auto* look = button ? button->GetComponent<Theme::ButtonLook>() : nullptr;
            look != nullptr && look->Waiting() != waiting) {
            look->SetWaiting(waiting);
        }
    }
}

void ChoiceList::SetTextSize(float size) {
    // The template takes the size as well, so buttons copied for later nodes start with it; the
    // loop sees to those already on screen.
    SetLabelSize(buttonTemplate.Get(), size);
    for (const Engine::Ref<Engine::Button>& button : _buttons) {
        SetLabelSize(button.Get(), size);
    }
}

void NightHeader::ShowNight(std::int32_t number) {
    if (night) {
        night->SetText("第 " + std::to_string(number) + " 夜");
    }
}

void NightHeader::ShowStats(const Core::GameState& state, float captionSize) {
    if (stats) {
        stats->SetFontSize(captionSize);
        stats->SetText("营业额 " + std::to_string(state.money) + "   精神 " + std::to_string(state.sanity) +
                       "   异常 " + std::to_string(state.anomaly));
    }
}

void NightHeader::SetClosing(bool closing) {
    // Equality here means the button is in the wrong state: still clickable while closing, or
    // still off when not. In the other two cases nothing is set.
    if (pause && pause->Interactable() == closing) {
        pause->SetInteractable(!closing);
    }
}

void ChangeToast::Show(const Systems::ChangeNote& note, double now) {
    // An empty note changes nothing, so a note already on screen keeps its text and its time.
    if (!panel || !text || note.text.empty()) {
        return;
    }
    text->SetText(note.text);
    panel->SetActive(true); // the layout makes it as tall as its lines
    // A note of 3 lines shown at 10 stays until 10 + 2 + 3 = 15. A newer note replaces both the
    // text and the time. Tick has to be given the same clock.
    _until = now + Seconds + SecondsPerLine * note.lines;
}

void ChangeToast::Tick(double now) {
    if (panel && panel->ActiveSelf() && now >= _until) {
        panel->SetActive(false);
    }
}

void NoticeCard::Show(const std::string& line) {
    if (!text) {
        return;
    }
    text->SetText(line);
    // Only the exact line dismissed last stays hidden; any change in its wording brings the notice
    // back. An empty line hides it too.
    const bool shown = !line.empty() && line != _dismissed;
    if (card) {
        card->SetActive(shown);
    } else {
        text->Object().SetActive(shown);
    }
    if (auto* rect = card ? card->GetComponent<Engine::RectTransform>() : nullptr) {
        // The height is measured from the new text, so the layout must run before PreferredHeight
        // is read. A text 200 high asks for a card of 240, and a short one still gets TapHeight +
        // 24.
        text->ForceLayout();
        rect->Place({0, 1}, {1, 1},
                    {0, -std::max(Theme::Space::TapHeight + 24, text->PreferredHeight() + 40)}, {0, 0});
    }
}

void NoticeCard::ShowSave(const Systems::SaveStanding& save) {
    std::string line;
    if (save.failing) {
        line = SaveNotices::NotSaved(save.problem) + std::string(SaveNotices::RetryEveryStep);
    }
    if (save.setAside) {
        // The break is added only after an earlier line, so a set-aside save without a failing one
        // gives a single line with no blank above it.
        line += (line.empty() ? "" : "\n") + std::string(SaveNotices::SetAside);
    }
    if (!save.keptUnread.empty()) {
        line += (line.empty() ? "" : "\n") + SaveNotices::KeptUnread(save.keptUnread);
    }
    // With nothing to report the line is still empty, and Show then hides the notice.
    Show(line);
}

void NoticeCard::SaveChanged(const Systems::SaveStanding& save) {
    ShowSave(save);
    if (save.failing) {
        // This is spoken even when Show keeps the notice hidden because the same line was
        // dismissed before.
        Engine().Device().Announce(SaveNotices::NotSaved(save.problem));
    }
}

bool NoticeCard::ShowStoryUpdate(Systems::StoryUpdate update) {
    const std::string_view line = StoryUpdateNotices::For(update);
    // Returning before Show leaves a notice already on the card, such as one about the save,
    // untouched.
    if (!text || line.empty()) {
        return false;
    }
    Show(std::string(line));
    return true;
}

void NoticeCard::Dismiss() {
    if (text) {
        // The text is remembered as it stands, for Show to compare with the next line. Only one is
        // kept, so dismissing another notice forgets this one.
        _dismissed = text->Text();
    }
    if (card) {
        card->SetActive(false);
    }
}

bool NightEndPanel::ShowSettlement(const Systems::SettlementView& settlement, float captionSize) {
    if (audio) {
        audio->PlaySettlement();
    }
    ShowReceipt(settlement);
    return Offer(settlement.upgrades, captionSize);
}

void NightEndPanel::ShowReceipt(const Systems::SettlementView& settlement) {
    if (panel) {
        panel->SetActive(true);
    }
    // ShowFinal turns this area off, so it has to be turned on again for a settlement.
    if (upgradeRoot) {
        upgradeRoot->SetActive(true);
    }
    if (summary) {
        summary->SetText(settlement.summary);
    }
    if (receipt) {
        // The receipt says why 精神 rose: the settlement's rest at the end of the shift.
        receipt->ShowAsReceipt("夜班交接小票");
        // A settlement that was not applied clears the note. A rest of 5 gives 精神 +5, and a rest
        // of 0 gives the wording for a full meter.
        receipt->SetNote("精神值", !settlement.applied ? ""
                                   : settlement.rested > 0
                                       ? "熬过一夜，歇了口气：精神 +" + std::to_string(settlement.rested)
                                       : std::string("熬过一夜，歇了口气：精神已满"));
    }
    if (summaryScroll) {
        summaryScroll->ScrollToTop();
    }
}

bool NightEndPanel::Offer(const std::vector<Systems::UpgradeOption>& upgrades, float captionSize) {
    // The way on is locked here and opened again by ShowSettled, so the night cannot be left
    // before a pick has been settled.
    if (continueButton) {
        continueButton->SetInteractable(false);
        SetButtonLabel(continueButton.Get(), "请先选择一项设备");
    }
    ClearUpgrades();
    if (!upgradeTemplate || !upgradeRoot) {
        return false;
    }
    if (upgrades.empty()) {
        // Everything is owned already: one button completes the night without equipment,
        // so the player is never left on a panel without a way on.
        if (Engine::Button* button = CopyButton(*upgradeTemplate, *upgradeRoot, NoUpgradeButtonName)) {
            button->AddClickHandler([self = Engine::Ref<NightEndPanel>(this)] {
                if (self && self->pickedNone) {
                    self->pickedNone();
                }
            });
            SetButtonLabel(button, UpgradeLabel("继续", "店里的设备已经全部配齐。", captionSize));
            // It is listed with the others so that ClearUpgrades removes it and ShowSettled can
            // turn it off.
            _upgrades.emplace_back(button);
        }
        return true;
    }
    for (const Systems::UpgradeOption& option : upgrades) {
        // ShowSettled gets the id back by cutting this prefix off the name, so the two must change
        // together.
        Engine::Button* button = CopyButton(*upgradeTemplate, *upgradeRoot, "Upgrade_" + option.id);
        if (button == nullptr) {
            continue;
        }
        button->AddClickHandler([self = Engine::Ref<NightEndPanel>(this), id = option.id] {
            if (self && self->picked) {
                self->picked(id);
            }
        });
        SetButtonLabel(button, UpgradeLabel(option.name, option.description, captionSize));
        _upgrades.emplace_back(button);
    }
    return true;
}

void NightEndPanel::ShowSettled(const Systems::SettledView& settled, Systems::SaveProblem problem,
                                float captionSize) {
    if (summary) {
        std::string closing = settled.receipt + "\n\n" + settled.acquired + "第 " +
                              std::to_string(settled.completedNight) + " 夜已完成，" +
                              (settled.saved ? std::string("进度已保存。") : SaveNotices::NotSaved(problem));
        if (settled.mayChange) {
            closing += "\n进入下一夜前，仍可改选设备。";
        }
        summary->SetText(closing);
    }
    // The receipt shows its end, where the pick and the save are told.
    if (receipt && summaryScroll) {
        // Both are laid out before the scroll, since the end of the list depends on the height of
        // the text just set.
        receipt->Arrange();
        summaryScroll->Arrange();
        summaryScroll->ScrollToEnd();
    }
    if (continueButton) {
        continueButton->SetInteractable(true);
        SetButtonLabel(continueButton.Get(), "进入第 " + std::to_string(settled.nextNight) + " 夜");
    }
    for (const Engine::Ref<Engine::Button>& button : _upgrades) {
        if (!button) {
            continue;
        }
        // No options means there is nothing to change to, so the buttons are only turned off and
        // keep their labels.
        if (settled.upgrades.empty()) {
            button->SetInteractable(false);
            continue;
        }
        // The prefix is 8 characters long, so Upgrade_fan gives fan. The cut is in range because
        // Offer names its buttons with that prefix.
        const std::string id = button->Object().Name().substr(std::string_view("Upgrade_").size());
        const auto option = std::find_if(settled.upgrades.begin(), settled.upgrades.end(),
                                         [&](const Systems::UpgradeOption& entry) { return entry.id == id; });
        if (auto* look = button->GetComponent<Theme::ButtonLook>()) {
            // This is set both ways, so when the player changes the pick the mark also leaves the
            // earlier piece.
            look->SetSelected(option != settled.upgrades.end() &&
                              option->taken); // the piece taken stays marked
        }
        if (option != settled.upgrades.end()) {
            // The label is built again for the description's colour, which depends on whether the
            // piece is taken.
            SetButtonLabel(button.Get(),
                           UpgradeLabel(option->name, option->description, captionSize, option->taken));
        }
    }
}

void NightEndPanel::ShowFinal(std::string_view text, const Narrative::EventNode* ending) {
    if (panel) {
        panel->SetActive(true);
    }
    if (upgradeRoot) {
        upgradeRoot->SetActive(false);
    }
    if (summary) {
        summary->SetText(text);
    }
    ClearUpgrades();
    if (summaryScroll) {
        summaryScroll->ScrollToTop();
    }
    if (continueButton) {
        continueButton->SetInteractable(true);
        // The settlement's button is used again here; only its state and label change, not what a
        // tap on it runs.
        SetButtonLabel(continueButton.Get(), "返回主菜单");
    }
    // This comes last, so the summary and the button are already in place beneath the sequence.
    // Without staging it is played with a null picture entry.
    if (ending != nullptr && endingSequence) {
        endingSequence->Play(ending->speaker, staging ? staging->Ending(ending->id) : nullptr);
    }
}

void NightEndPanel::SetTextSize(float body) {
    // Upgrade buttons already on offer keep their size; the next Offer copies from the resized
    // template.
    SetLabelSize(upgradeTemplate.Get(), body);
    if (summary) {
        summary->SetFontSize(body);
    }
}

void NightEndPanel::ClearUpgrades() {
    DestroyAll(_upgrades);
}

void LeaveDialog::RequestQuit() {
    // With no save bound, the default Saving counts as saved.
    const Saving saving = save ? save() : Saving{};
    AskQuit(saving.saved, saving.problem);
}

void LeaveDialog::RequestMenu() {
    const Saving saving = save ? save() : Saving{};
    // AskMenu runs only when the save failed. If it can ask, it returns true and leaving waits for
    // Confirm; if there is no panel to ask on, it returns false and the menu is gone to at once.
    if ((saving.saved || !AskMenu(saving.problem)) && leave) {
        leave(Way::Menu);
    }
}

void LeaveDialog::Confirm() {
    if (leave) {
        // The way was set by AskQuit or AskMenu, whichever asked last.
        leave(_forMenu ? Way::Menu : Way::Quit);
    }
}

bool LeaveDialog::Covers() const {
    return PauseOpen() || Asking() || (historyPanel && historyPanel->IsOpen()) ||
           (settingsPanel && settingsPanel->IsOpen());
}

bool LeaveDialog::CloseTop() {
    // One call closes one panel, the topmost first. The pause panel is not among them, so with
    // only that open this returns false although Covers returns true.
    if (settingsPanel && settingsPanel->IsOpen()) {
        settingsPanel->Close();
    } else if (historyPanel && historyPanel->IsOpen()) {
        historyPanel->Close();
    } else if (Asking()) {
        Cancel();
    } else {
        return false;
    }
    return true;
}

void LeaveDialog::TogglePause() {
    if (pausePanel) {
        pausePanel->SetActive(!pausePanel->ActiveSelf());
    }
}

void LeaveDialog::ClosePause() {
    if (pausePanel) {
        pausePanel->SetActive(false);
    }
}

void LeaveDialog::Cancel() {
    if (confirmationPanel) {
        confirmationPanel->SetActive(false);
    }
}

void LeaveDialog::AskQuit(bool saved, Systems::SaveProblem problem) {
    // Cancel leaves this flag as it was, so it is set afresh; otherwise a menu question cancelled
    // earlier would turn this quit into a return to the menu.
    _forMenu = false;
    if (question) {
        question->SetText(saved ? std::string(SaveNotices::QuitSaved) : SaveNotices::QuitNotSaved(problem));
    }
    if (title) {
        title->SetText("退出游戏");
    }
    SetButtonLabel(confirmButton.Get(), "退出");
    // The pause panel makes way for the question, so Cancel leads back to the screen and not to
    // the pause menu.
    ClosePause();
    if (confirmationPanel) {
        confirmationPanel->SetActive(true);
    }
}

bool LeaveDialog::AskMenu(Systems::SaveProblem problem) {
    // This is tested before anything is changed, so a false answer leaves the flag, the texts and
    // the pause panel alone.
    if (!confirmationPanel) {
        return false;
    }
    _forMenu = true;
    if (question) {
        question->SetText(SaveNotices::MenuNotSaved(problem));
    }
    if (title) {
        title->SetText("返回主菜单");
    }
    SetButtonLabel(confirmButton.Get(), "返回主菜单");
    ClosePause();
    confirmationPanel->SetActive(true);
    return true;
}

void ReaderBar::Refresh(bool open, bool closed, const Systems::ReaderLine& line,
                        const Systems::ReaderModes& reader) {
    const auto refresh = [](const Engine::Ref<Engine::Button>& button, bool interactable, bool selected) {
        if (!button) {
            return;
        }
        // Values are compared before they are set, so frequent calls touch a button only when
        // something changed.
        if (button->Interactable() != interactable) {
            button->SetInteractable(interactable);
        }
        if (auto* look = button->GetComponent<Theme::ButtonLook>();
            look != nullptr && look->Selected() != selected) {
            look->SetSelected(selected);
        }
    };
    using Mode = Systems::ReaderModes::Mode;
    // Whether it can be tapped and whether it is marked are separate: a mode that is on stays
    // marked even while its button is off.
    refresh(autoButton, open && reader.Offers(Mode::Auto, line), reader.IsAuto());
    refresh(skipButton, open && reader.Offers(Mode::Skip, line), reader.IsSkip());
    // This depends on closed alone, so the history can still be opened when open is false.
    refresh(historyButton, !closed, false);
}

} // namespace Quietwick::UI
