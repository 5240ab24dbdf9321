#include "UI/Game/GameScreenController.h"

#include "Engine/Scene/Runtime.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsService.h"
#include "UI/Game/HistoryPanel.h"
#include "UI/Game/NightOpening.h"
#include "UI/Game/SessionHistory.h"
#include "UI/Game/StoryUpdateNotices.h"
#include "UI/Game/UnsavedState.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SettingsPanel.h"

#include <utility>

namespace Quietwick::UI {

// A change in the settings panel, on the line on screen: its size, its reveal, its volume.
void GameScreenController::ApplySettingsChange() {
    ApplyPresentationSettings(screenSettings ? screenSettings->ApplyChange() : ScreenSettings::Applied{});
}

// The night opens: the state loaded, the night opened (or why not said), the reading mode,
// the story update's line and the title card, then the first line.
void GameScreenController::Awake() {
    _reader.Bind(Engine(), dialogue, readerBar);
    Systems::NightFlowSources sources{{}, readNodes, saveService, storyMigrations};
    for (const std::shared_ptr<const Engine::TextAsset>& night : narrativeNights) {
        sources.nights.push_back(night ? std::optional<std::string_view>(night->text) : std::nullopt);
    }
    _flow = std::make_unique<Systems::NightFlow>(std::move(sources));
    // Taken in every mode, so that a state left by one screen never outlives the next.
    _flow->LoadState(unsaved ? unsaved->Take() : std::nullopt,
                     Launch::GameLaunchContext::Mode() == Launch::GameLaunchMode::Continue);
    Forward();
    if (notice && !_flow->SaveState().keptUnread.empty()) {
        notice->ShowSave(_flow->SaveState());
    }
    ApplyPresentationSettings(screenSettings ? screenSettings->ApplyTextSize() : ScreenSettings::Applied{});
    if (!history) {
        history = std::make_shared<SessionHistory>();
    }
    const bool historyContinues = history->Continues(*_flow->State());
    std::string error;
    const bool opened = _flow->OpenNight(error);
    Forward();
    if (!opened) {
        ShowStartFailure(error);
        return;
    }
    if (!historyContinues || _flow->FromBackup()) {
        _flow->RebuildHistory(history->Lines());
    }
    _reader.Open();
    const Systems::StoryUpdate update = _flow->ReportStoryUpdate();
    Forward();
    SaveCheckpoint();
    if (notice && notice->ShowStoryUpdate(update)) {
        _flow->StoryNoticeShown();
    }
    if (opening && _flow->AtNightStart()) {
        opening->Begin(_flow->State()->currentNight);
    }
    RenderCurrentNode();
}

// A night that cannot open, in the player's words (the detail goes to the log); continue
// then leads back to the menu, and the save stays as it was.
void GameScreenController::ShowStartFailure(std::string_view error) {
    _flow->FailStart();
    Engine().Log().Error(error);
    ShowError(_flow->Continued() ? StoryUpdateNotices::NightDoesNotOpen : error);
    SetButtonLabel(continueButton.Get(), StoryUpdateNotices::BackToMenu);
}

void GameScreenController::Forward() {
    for (const Systems::NightLogLine& line : _flow->TakeLog()) {
        if (line.level == Systems::NightLogLine::Level::Error) {
            Engine().Log().Error(line.text);
        } else {
            Engine().Log().Warning(line.text);
        }
    }
    const std::optional<Systems::Checkpoint> checkpoint = _flow->TakeCheckpoints();
    if (checkpoint && checkpoint->written && history) {
        history->Saved(*_flow->State());
    }
    if (checkpoint && checkpoint->noticeChanged && notice) {
        notice->SaveChanged(_flow->SaveState());
    }
}

bool GameScreenController::SaveCheckpoint() {
    const bool saved = _flow->SaveCheckpoint().saved;
    Forward();
    return saved;
}

void GameScreenController::ApplyPresentationSettings(const ScreenSettings::Applied& applied) {
    _reader.SetPace(applied.settings.textSpeed, applied.reading.autoWaitsForVoice);
    _textSize = applied.size;
    _captionSize = applied.caption;
    if (header && CurrentState() != nullptr) {
        header->ShowStats(*CurrentState(), _captionSize);
    }
}

void GameScreenController::RenderCurrentNode() {
    if (!_flow->HasSession()) {
        if (choices) {
            choices->Clear();
        }
        ShowError("没有可显示的剧情节点。");
        return;
    }
    const Systems::NodeView view = _flow->Present(history ? &history->Lines() : nullptr);
    const Narrative::EventNode& node = *view.node;
    const Core::GameState& state = *_flow->State();
    const bool hasChoices = !view.choices.empty();
    _isTerminal = view.terminal;
    const DialogueBox::Reveal reveal =
        _reader.Show(!hasChoices && !_isTerminal, hasChoices, view.read, opening && opening->TakeHold());
    if (scenery) {
        scenery->Show(node, state, reveal == DialogueBox::Reveal::Skip);
    }
    if (dialogue) {
        dialogue->ShowLine(node, view.speaker, reveal);
    }
    if (header) {
        header->ShowNight(state.currentNight);
        header->ShowStats(state, _captionSize);
    }
    if (continueButton) {
        continueButton->Object().SetActive(!hasChoices);
    }
    if (choices ? !choices->Show(view.choices, dialogue && dialogue->Revealing()) : hasChoices) {
        ShowError("选项按钮模板未绑定。");
    }
    SetButtonLabel(continueButton.Get(), view.continueLabel);
    _reader.Refresh(Open(), Closed());
}

const Narrative::EventNode* GameScreenController::Line() const {
    return _flow && _flow->HasSession() ? &_flow->Session()->CurrentNode() : nullptr;
}

void GameScreenController::TapChoice(const std::string& choiceId) {
    if (_reader.TapTaken(Open()) || _reader.HoldsTapBack() || !_flow->HasSession()) {
        return;
    }
    _reader.Stop();
    const Systems::Standing before = Systems::StandingOf(*CurrentState());
    std::string error;
    if (!_flow->TryChoose(choiceId, history ? &history->Lines() : nullptr, error)) {
        Forward();
        ShowError(error);
        return;
    }
    if (prototypeAudio) {
        prototypeAudio->PlayConfirm();
    }
    Systems::GameSettingsService::VibrateIfEnabled(Engine().Preferences(), Engine().Device());
    AfterStep(before);
}

void GameScreenController::GoOn() {
    if (_isTerminal && _flow->HasSession()) {
        CloseNight();
        return;
    }
    if (!_flow->HasSession()) {
        return;
    }
    const Systems::Standing before = Systems::StandingOf(*CurrentState());
    std::string error;
    if (!_flow->TryAdvance(error)) {
        ShowError(error);
        return;
    }
    AfterStep(before);
}

void GameScreenController::AfterStep(const Systems::Standing& before) {
    if (_flow->TakeStoryNoticeDismissal() && notice) {
        notice->ShowSave(_flow->SaveState());
    }
    Forward();
    RenderCurrentNode();
    if (toast) {
        toast->Show(Systems::DescribeChange(before, *CurrentState()), Engine().RealtimeSinceStartup());
    }
}

void GameScreenController::Advance() {
    if (_flow->StartFailed()) {
        Leave(LeaveDialog::Way::Menu);
    } else if (!_reader.TapTaken(Open()) && !_reader.HoldsTapBack()) {
        GoOn();
    }
}

void GameScreenController::TapScreen() {
    if (Open() && !_reader.TapTaken(Open()) && !_isTerminal && continueButton &&
        continueButton->IsClickable()) {
        Advance();
    }
}

// Auto and skip go on as continue does, except that they never close the night and a line
// they finish holds nothing back.
void GameScreenController::ReaderStep() {
    if (!_reader.CompleteReveal() && !_isTerminal) {
        GoOn();
    }
}

bool GameScreenController::PanelOpen() const {
    return Closed() || (leave && leave->Covers());
}

void GameScreenController::OpenHistory() {
    if (!historyPanel || Closed() || !history) {
        return;
    }
    _reader.Stop();
    historyPanel->Open(history->Lines().Entries(), _textSize);
}

void GameScreenController::OpenSettings() {
    if (settingsPanel) {
        _reader.Stop();
        settingsPanel->Open();
    }
}

void GameScreenController::Update() {
    if (choices) {
        choices->SetWaiting(dialogue && dialogue->Revealing());
    }
    if (dialogue) {
        dialogue->RefreshMarker(Open());
        dialogue->Tick(Line());
    }
    if (toast) {
        toast->Tick(Engine().RealtimeSinceStartup());
    }
    if (header) {
        header->SetClosing(Closed());
    }
    if (PanelOpen()) {
        _reader.Stop();
    } else if (_flow->HasSession() && _reader.Due()) {
        ReaderStep();
    }
    _reader.RefreshBar(Open(), Closed());
    WatchDeferredStoreError();
    // The back key closes what is on top, else it toggles the pause panel.
    if (Engine().BackKeyPressed() && !(leave && leave->CloseTop())) {
        TogglePause();
    }
}

// Leaving the foreground (or the focus) stops the reader and saves, in case the app is not
// coming back.
void GameScreenController::OnApplicationPause(bool paused) {
    if (paused) {
        _reader.Stop();
        SaveCheckpoint();
    }
}

void GameScreenController::OnApplicationFocus(bool focused) {
    OnApplicationPause(!focused);
}

void GameScreenController::OnDestroy() {
    ReleaseVoice();
}

void GameScreenController::ReleaseVoice() {
    if (dialogue) {
        dialogue->ReleaseVoice();
    }
}

void GameScreenController::TogglePause() {
    if (leave && !Closed()) {
        leave->TogglePause();
    }
}

LeaveDialog::Saving GameScreenController::SaveBeforeLeaving() {
    const bool saved = SaveCheckpoint();
    return {saved, _flow->SaveState().problem};
}

void GameScreenController::Leave(LeaveDialog::Way way) {
    SaveCheckpoint();
    ReleaseVoice();
    if (way == LeaveDialog::Way::Quit) {
        Engine().Device().Quit();
    } else if (Launch::GameBootstrap* launcher = Launch::GameBootstrap::Instance()) {
        launcher->LoadScene(Launch::SceneNames::MainMenu);
    }
}

// A store that finishes writing after the save returned (the browser's) may refuse it then:
// the checkpoint is written again at once, so that the notice appears (its sync fails
// while the store refuses) and goes again once the store takes the folder.
void GameScreenController::WatchDeferredStoreError() {
    const int error = Engine().Storage().DeferredError();
    if ((error != 0) == _storeRefusing) {
        return;
    }
    _storeRefusing = error != 0;
    if (_storeRefusing != _flow->SaveState().failing) {
        SaveCheckpoint();
    }
}

void GameScreenController::ShowError(std::string_view error) {
    _reader.Stop();
    Engine().Log().Error(error);
    if (dialogue) {
        dialogue->ShowError(error);
    }
}

// End of night: the settlement and its upgrade, an ending, or a replayed chapter's end.
void GameScreenController::CloseNight() {
    if (Closed() || CurrentState() == nullptr) {
        return;
    }
    const Systems::NightClosing closing = _flow->Closing();
    if (closing != Systems::NightClosing::Settlement) {
        const bool ending = closing == Systems::NightClosing::Ending;
        const std::string summary = ending ? _flow->FinishEnding() : _flow->FinishReplay();
        Forward();
        if (settlement) {
            settlement->ShowFinal(summary, ending ? Line() : nullptr);
        }
        return;
    }
    const Systems::SettlementView offer = _flow->Settle();
    Forward();
    const bool offered = settlement && settlement->ShowSettlement(offer, _captionSize);
    if (header) {
        header->ShowStats(*CurrentState(), _captionSize);
    }
    if (!offered) {
        ShowError("设备升级界面未完整绑定。");
    }
}

void GameScreenController::SelectUpgrade(const std::string& equipmentId) {
    std::string error;
    const std::optional<Systems::SettledView> settled = _flow->TryPickUpgrade(equipmentId, error);
    ShowSettled(settled);
    if (!settled && !error.empty()) {
        ShowError(error);
    }
}

void GameScreenController::CompleteNightWithoutUpgrade() {
    ShowSettled(_flow->CompleteWithoutUpgrade());
}

void GameScreenController::ShowSettled(const std::optional<Systems::SettledView>& settled) {
    Forward();
    if (settled && settlement) {
        settlement->ShowSettled(*settled, _flow->SaveState().problem, _captionSize);
    }
}

void GameScreenController::CompleteSettlement() {
    if (_flow->FinalEnding()) {
        Leave(LeaveDialog::Way::Menu);
        return;
    }
    if (!_flow->UpgradeDone() || CurrentState() == nullptr) {
        return;
    }
    // The next screen opens on the save, unless the save never took the settled night: then
    // one more try, and if that fails too the state in memory goes on with the player.
    if (_flow->SaveState().failing && !SaveCheckpoint() && unsaved) {
        unsaved->Keep(*CurrentState());
    }
    Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::Continue);
    if (Launch::GameBootstrap* launcher = Launch::GameBootstrap::Instance()) {
        launcher->LoadScene(Launch::SceneNames::Game);
    }
}

} // namespace Quietwick::UI
