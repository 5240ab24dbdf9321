#pragma once

#include "Core/GameState.h"
#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/ScrollView.h"
#include "Narrative/NarrativeData.h"
#include "Systems/NightFlow.h"
#include "Systems/ReaderModes.h"
#include "Systems/StagingMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

class EndingSequence;
class HistoryPanel;
class PrototypeAudioController;
class SettingsPanel;
class SettlementReceipt;

// A copy of a template button under `parent`, shown, named, without the template's handlers.
Engine::Button* CopyButton(const Engine::Button& original, Engine::GameObject& parent, std::string name);
// The text of a button's label (the first label under it, hidden ones included).
void SetButtonLabel(Engine::Button* button, std::string_view label);

// The choices of the node on screen, one button each ("Choice_<id>") copied from a hidden
// template into the stack of a scroll view. A tap on one runs `tapped` with its id.
class ChoiceList : public Engine::ComponentOf<ChoiceList> {
public:
    Engine::Ref<Engine::GameObject> root; // the stack the buttons go in
    Engine::Ref<Engine::Button> buttonTemplate;
    Engine::Ref<Engine::ScrollView> scroll; // shown from its top at every node
    std::function<void(const std::string&)> tapped;

    bool Bound() const { return root && buttonTemplate; }
    void Clear();
    // Shows the stack (or hides it when nothing is offered), from its top.
    void Open(bool offered);
    // A choice looks held back (`waiting`) until the line is complete; false when unbound.
    bool Add(const Narrative::ChoiceData& choice, bool waiting);
    // The node's choices in place of the last node's (`waiting` as for Add); false when they
    // could not be made.
    bool Show(const std::vector<const Narrative::ChoiceData*>& offered, bool waiting);
    void SetWaiting(bool waiting);
    void SetTextSize(float size);

private:
    std::vector<Engine::Ref<Engine::Button>> _buttons;
};

// The top bar: the night and the meters at the player's text size (the layout takes a line
// too wide for the bar down again), and pause, which is not clickable while the night is
// closing.
class NightHeader : public Engine::ComponentOf<NightHeader> {
public:
    Engine::Ref<Engine::Label> night;
    Engine::Ref<Engine::Label> stats;
    Engine::Ref<Engine::Button> pause;

    void ShowNight(std::int32_t number);
    void ShowStats(const Core::GameState& state, float captionSize);
    void SetClosing(bool closing);
};

// The note that a clue was found or a meter moved, for long enough to read every line.
class ChangeToast : public Engine::ComponentOf<ChangeToast> {
public:
    static constexpr double Seconds = 2.0; // and SecondsPerLine for each of its lines
    static constexpr double SecondsPerLine = 1.0;

    Engine::Ref<Engine::GameObject> panel;
    Engine::Ref<Engine::Label> text;

    void Show(const Systems::ChangeNote& note, double now);
    // Hides the note once its time is up.
    void Tick(double now);

private:
    double _until{-1.0};
};

// The card under the top bar that says something about the save; once dismissed it stays
// away until it has something else to say.
class NoticeCard : public Engine::ComponentOf<NoticeCard> {
public:
    Engine::Ref<Engine::GameObject> card; // with its dismiss button; none: the text alone shows
    Engine::Ref<Engine::Label> text;

    void Show(const std::string& line);
    // One or two lines: saves failing and why, and the damaged saves this run kept.
    void ShowSave(const Systems::SaveStanding& save);
    // The save's notice changed: shown, and a save that fails heard as well (a player on a
    // screen reader would not find the notice).
    void SaveChanged(const Systems::SaveStanding& save);
    // The line for the story update the night opened after, until the player's first step;
    // false when there is none to show.
    bool ShowStoryUpdate(Systems::StoryUpdate update);
    void Dismiss();

private:
    std::string _dismissed;
};

// The end-of-night panel: the receipt of the settlement and the upgrades on offer
// ("Upgrade_<id>", "Upgrade_None" when every piece is owned), or an ending's or a replay's
// closing summary, with one button on; an ending is told over it first.
class NightEndPanel : public Engine::ComponentOf<NightEndPanel> {
public:
    static constexpr const char* NoUpgradeButtonName = "Upgrade_None";

    Engine::Ref<Engine::GameObject> panel;
    Engine::Ref<Engine::Label> summary;
    Engine::Ref<Engine::GameObject> upgradeRoot;
    Engine::Ref<Engine::Button> upgradeTemplate;
    Engine::Ref<Engine::Button> continueButton;
    Engine::Ref<Engine::ScrollView> summaryScroll;
    Engine::Ref<SettlementReceipt> receipt;             // draws the summary as the shift's receipt
    Engine::Ref<PrototypeAudioController> audio;        // the settlement's sound
    Engine::Ref<EndingSequence> endingSequence;         // none: an ending shows its summary alone
    std::shared_ptr<const Systems::StagingMap> staging; // the endings' pictures and closing lines
    std::function<void(const std::string&)> picked;
    std::function<void()> pickedNone;

    // The settlement's sound, its receipt, then the offer; false when the upgrade area is not
    // bound.
    bool ShowSettlement(const Systems::SettlementView& settlement, float captionSize);
    void ShowReceipt(const Systems::SettlementView& settlement);
    bool Offer(const std::vector<Systems::UpgradeOption>& upgrades, float captionSize);
    // After the pick: the receipt's last lines (`closing`) in view, the way on, the taken
    // piece marked (or, without one, nothing left to tap).
    void ShowSettled(const Systems::SettledView& settled, Systems::SaveProblem problem, float captionSize);
    // An ending's or a replay's summary, and back to the menu; an ending (its last node) is
    // told over it first, its entry written and saved beneath.
    void ShowFinal(std::string_view text, const Narrative::EventNode* ending = nullptr);
    void SetTextSize(float body);

private:
    void ClearUpgrades();
    std::vector<Engine::Ref<Engine::Button>> _upgrades;
};

// The pause panel and the question before leaving: quit, or back to the menu from a night
// whose progress is not saved. The question is true to the save made as it is asked.
class LeaveDialog : public Engine::ComponentOf<LeaveDialog> {
public:
    // What the save made before leaving says.
    struct Saving {
        bool saved{true};
        Systems::SaveProblem problem{};
    };
    enum class Way { Quit, Menu };

    Engine::Ref<Engine::GameObject> pausePanel;
    Engine::Ref<Engine::GameObject> confirmationPanel;
    Engine::Ref<Engine::Label> question;
    Engine::Ref<Engine::Label> title;
    Engine::Ref<Engine::Button> confirmButton;
    Engine::Ref<HistoryPanel> historyPanel; // both open over the pause panel
    Engine::Ref<SettingsPanel> settingsPanel;
    std::function<Saving()> save; // saves now; unbound, the progress counts as saved
    std::function<void(Way)> leave;

    // The pause menu's 退出游戏: saves, then asks.
    void RequestQuit();
    // The pause menu's 返回主菜单: goes at once when the progress is saved, else asks first.
    void RequestMenu();
    // The question's confirm button: quits, or goes back to the menu when that was asked.
    void Confirm();
    // The back key closes what is on top: the settings or the history (over the pause panel
    // or the screen), then the question; false when none of them is open.
    bool CloseTop();
    // The pause panel, the question or a panel over them covers the line.
    bool Covers() const;
    void TogglePause();
    void ClosePause();
    void Cancel();
    bool PauseOpen() const { return pausePanel && pausePanel->ActiveSelf(); }
    bool Asking() const { return confirmationPanel && confirmationPanel->ActiveSelf(); }
    void AskQuit(bool saved, Systems::SaveProblem problem);
    // False when there is no question to ask: the menu is then gone to at once.
    bool AskMenu(Systems::SaveProblem problem);
    // The question is about the menu, not quitting.
    bool ForMenu() const { return _forMenu; }

private:
    bool _forMenu{false};
};

// Auto and skip (each marked while on, offered only where it could go on) and the history
// button, which like pause is not clickable while the night is closing.
class ReaderBar : public Engine::ComponentOf<ReaderBar> {
public:
    Engine::Ref<Engine::Button> autoButton;
    Engine::Ref<Engine::Button> skipButton;
    Engine::Ref<Engine::Button> historyButton;

    void Refresh(bool open, bool closed, const Systems::ReaderLine& line, const Systems::ReaderModes& reader);
};

} // namespace Quietwick::UI
