#include "UI/Game/GameScreenController.h"

#include "Engine/Scene/Runtime.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "UI/Game/EndingSequence.h"
#include "UI/Game/HistoryPanel.h"
#include "UI/Game/SessionHistory.h"
#include "UI/Game/StoryUpdateNotices.h"
#include "UI/Game/TypewriterText.h"
#include "UI/Game/UnsavedState.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SaveNotices.h"
#include "UI/SceneStage.h"
#include "UI/SettingsPanel.h"
#include "UI/SoundscapeController.h"

#include <utility>

namespace Quietwick::UI {

namespace {

std::string_view StoryUpdateLine(Systems::StoryUpdate update) {
    switch (update) {
    case Systems::StoryUpdate::ResumedAtNightStart:
        return StoryUpdateNotices::ResumedAtNightStart;
    case Systems::StoryUpdate::ResumedEarlier:
        return StoryUpdateNotices::ResumedEarlier;
    case Systems::StoryUpdate::ResumedFromBackup:
        return StoryUpdateNotices::ResumedFromBackup;
    case Systems::StoryUpdate::None:
        break;
    }
    return {};
}

} // namespace

void GameScreenController::Awake() {
    InitializeSession();
}

// A change in the settings panel, on the line on screen: its size, its reveal, its volume.
void GameScreenController::ApplySettingsChange() {
    ApplyPresentationSettings();
    if (dialogue && dialogue->typewriter) {
        dialogue->typewriter->ApplySettings();
    }
    if (prototypeAudio) {
        prototypeAudio->ApplyVolumes();
    }
    if (scenery && scenery->soundscape) {
        scenery->soundscape->ApplyVolumes();
    }
}

void GameScreenController::InitializeSession() {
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
    ApplyPresentationSettings();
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
    // A night opens in the mode the player left the last one in, or chose in the settings.
    const Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    if (reading.skipRead || reading.autoAdvance) {
        _reader.SetMode(reading.skipRead ? ReaderControls::Mode::Skip : ReaderControls::Mode::Auto,
                        Engine().RealtimeSinceStartup());
    }
    const std::string_view updateLine = StoryUpdateLine(_flow->ReportStoryUpdate());
    Forward();
    SaveCheckpoint();
    // The story update's line stands in the notice until the player's first step.
    if (notice && notice->text && !updateLine.empty()) {
        notice->Show(std::string(updateLine));
        _flow->StoryNoticeShown();
    }
    // A night opened at its first line opens with its title card; the line waits behind it
    // (its reveal and its voice start when the card is gone), so nothing is said unseen.
    if (stage && _flow->AtNightStart()) {
        const std::int32_t night = _flow->State()->currentNight;
        if (const Systems::NightStaging* staged = staging ? staging->Night(night) : nullptr) {
            stage->ShowTitleCard(night, staged->title);
            _holdNextLine = stage->TitleCardShowing();
        }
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
    if (checkpoint && checkpoint->noticeChanged) {
        if (notice) {
            notice->ShowSave(_flow->SaveState());
        }
        if (_flow->SaveState().failing) {
            // Heard as well as seen: a player on a screen reader would not find the notice.
            Engine().Device().Announce(SaveNotices::NotSaved(_flow->SaveState().problem));
        }
    }
}

bool GameScreenController::SaveCheckpoint() {
    const bool saved = _flow->SaveCheckpoint().saved;
    Forward();
    return saved;
}

void GameScreenController::ApplyPresentationSettings() {
    const Systems::GameSettingsData settings = Systems::GameSettingsService::Load(Engine().Preferences());
    const Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    const Systems::TextSize size = Systems::TextSizeOf(settings, reading);
    _textSpeed = settings.textSpeed;
    _autoWaitsForVoice = reading.autoWaitsForVoice;
    // Everything a player reads on this screen follows the same size.
    const float body = Theme::Type::BodyAt(size);
    _captionSize = Theme::Type::CaptionAt(size);
    if (dialogue) {
        dialogue->SetTextSize(body, _captionSize);
    }
    if (choices) {
        choices->SetTextSize(body);
    }
    if (settlement) {
        settlement->SetTextSize(body);
    }
    for (Engine::Label* label :
         {toast ? toast->text.Get() : nullptr, notice ? notice->text.Get() : nullptr}) {
        if (label != nullptr) {
            label->SetFontSize(_captionSize);
        }
    }
    if (const Core::GameState* state = CurrentState()) {
        ShowStats(*state);
    }
}

// The meters at the player's text size (the layout takes a line too wide for the top bar
// down again).
void GameScreenController::ShowStats(const Core::GameState& state) {
    if (statsText) {
        statsText->SetFontSize(_captionSize);
        statsText->SetText("营业额 " + std::to_string(state.money) + "   精神 " +
                           std::to_string(state.sanity) + "   异常 " + std::to_string(state.anomaly));
    }
}

void GameScreenController::RenderCurrentNode() {
    if (choices) {
        choices->Clear();
    }
    if (!_flow->HasSession()) {
        ShowError("没有可显示的剧情节点。");
        return;
    }
    const Systems::NodeView view = _flow->Present(history ? &history->Lines() : nullptr);
    const Narrative::EventNode& node = *view.node;
    const Core::GameState& state = *_flow->State();
    const bool hasChoices = !view.choices.empty();
    _isTerminal = view.terminal;
    _offersChoices = hasChoices;
    _lineRead = view.read;
    const bool reading = _reader.CurrentMode() != ReaderControls::Mode::Off;
    const bool skipping =
        _reader.LineShown(ReaderLine{.canContinue = !hasChoices && !_isTerminal, .read = _lineRead},
                          Engine().RealtimeSinceStartup());
    if (scenery) {
        scenery->Stage(node, state);
    }
    const bool firstShowing = node.id != _lastRenderedNodeId;
    PlayNodeFeedback(node);
    if (scenery) {
        scenery->Sound(node, state, firstShowing && !skipping);
    }
    // Only the line a title card covers waits for it; any later line (skip, a choice) plays.
    const bool holdForTitle = std::exchange(_holdNextLine, false);
    if (dialogue) {
        // Auto or skip brought the player to a choice: its line shows whole, the choices ready.
        const bool stoppedAtChoice =
            reading && hasChoices && _reader.CurrentMode() == ReaderControls::Mode::Off;
        dialogue->ShowLine(node, view.speaker,
                           skipping          ? DialogueBox::Reveal::Skip
                           : holdForTitle    ? DialogueBox::Reveal::HoldForTitle
                           : stoppedAtChoice ? DialogueBox::Reveal::PlayWhole
                                             : DialogueBox::Reveal::Play);
    }
    if (nightText) {
        nightText->SetText("第 " + std::to_string(state.currentNight) + " 夜");
    }
    ShowStats(state);
    if (choices) {
        choices->Open(hasChoices);
    }
    if (continueButton) {
        continueButton->Object().SetActive(!hasChoices);
    }
    for (const Narrative::ChoiceData* choice : view.choices) {
        if (!choices || !choices->Add(*choice, dialogue && dialogue->Revealing())) {
            ShowError("选项按钮模板未绑定。");
        }
    }
    SetButtonLabel(continueButton.Get(), view.continueLabel);
    RefreshReader();
}

void GameScreenController::PlayNodeFeedback(const Narrative::EventNode& node) {
    if (node.id == _lastRenderedNodeId) {
        return;
    }
    _lastRenderedNodeId = node.id;
    if (prototypeAudio && node.HasDoorbell()) {
        prototypeAudio->PlayDoorBell();
    }
}

const Narrative::EventNode* GameScreenController::Line() const {
    return _flow && _flow->HasSession() ? &_flow->Session()->CurrentNode() : nullptr;
}

void GameScreenController::TapChoice(const std::string& choiceId) {
    if (TapTaken() || HoldsTapBack() || !_flow->HasSession()) {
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
        ReturnToMenu();
    } else if (!TapTaken() && !HoldsTapBack()) {
        GoOn();
    }
}

void GameScreenController::TapScreen() {
    if (Open() && !TapTaken() && !_isTerminal && continueButton && continueButton->IsClickable()) {
        Advance();
    }
}

bool GameScreenController::TapTaken() {
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop(); // the tap that ends auto or skip does nothing else
        return true;
    }
    return dialogue && dialogue->FinishReveal(Open());
}

bool GameScreenController::HoldsTapBack() {
    return dialogue && dialogue->HoldsTapBack();
}

// Auto and skip go on as continue does, except that they never close the night and a line
// they finish holds nothing back.
void GameScreenController::ReaderStep() {
    if (dialogue && dialogue->Revealing()) {
        dialogue->typewriter->Complete();
    } else if (!_isTerminal) {
        GoOn();
    }
}

ReaderLine GameScreenController::CurrentLine() const {
    ReaderLine line;
    line.revealing = dialogue && dialogue->Revealing();
    line.voicePlaying = dialogue && dialogue->VoicePlaying();
    line.canContinue = _flow && _flow->HasSession() && !_offersChoices && !_isTerminal;
    line.read = _lineRead;
    line.characters = dialogue ? dialogue->Characters() : 0;
    line.textSpeed = _textSpeed;
    line.waitsForVoice = _autoWaitsForVoice;
    return line;
}

bool GameScreenController::PanelOpen() const {
    return Closed() || (leave && (leave->PauseOpen() || leave->Asking())) ||
           (historyPanel && historyPanel->IsOpen()) || (settingsPanel && settingsPanel->IsOpen());
}

void GameScreenController::ToggleAuto() {
    _reader.SetMode(_reader.IsAuto() ? ReaderControls::Mode::Off : ReaderControls::Mode::Auto,
                    Engine().RealtimeSinceStartup());
    StoreReaderMode();
    RefreshReader();
}

void GameScreenController::ToggleSkip() {
    _reader.SetMode(_reader.IsSkip() ? ReaderControls::Mode::Off : ReaderControls::Mode::Skip,
                    Engine().RealtimeSinceStartup());
    StoreReaderMode();
    RefreshReader();
}

// What the player switched on is what the next night opens with; a mode that stopped by
// itself (at a choice, on a tap) leaves the stored choice alone.
void GameScreenController::StoreReaderMode() {
    Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    reading.autoAdvance = _reader.IsAuto();
    reading.skipRead = _reader.IsSkip();
    Systems::ReaderSettingsService::Save(reading, Engine().Preferences());
}

void GameScreenController::RefreshReader() {
    if (dialogue) {
        dialogue->RefreshMarker(Open());
    }
    if (readerBar) {
        readerBar->Refresh(Open(), Closed(), CurrentLine(), _reader);
    }
}

void GameScreenController::OpenHistory() {
    if (!historyPanel || Closed() || !history) {
        return;
    }
    _reader.Stop();
    historyPanel->Open(history->Lines().Entries(),
                       Systems::TextSizeOf(Systems::GameSettingsService::Load(Engine().Preferences()),
                                           Systems::ReaderSettingsService::Load(Engine().Preferences())));
}

void GameScreenController::OpenSettings() {
    if (settingsPanel) {
        _reader.Stop();
        settingsPanel->Open();
    }
}

void GameScreenController::Update() {
    if (dialogue && dialogue->Held() && (!stage || !stage->TitleCardShowing())) {
        dialogue->PlayHeld(Line());
    }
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
    if (pauseButton && pauseButton->Interactable() == Closed()) {
        pauseButton->SetInteractable(!Closed());
    }
    if (PanelOpen()) {
        _reader.Stop();
    } else if (_flow->HasSession() && _reader.Due(CurrentLine(), Engine().RealtimeSinceStartup())) {
        ReaderStep();
    }
    if (readerBar) {
        readerBar->Refresh(Open(), Closed(), CurrentLine(), _reader);
    }
    WatchDeferredStoreError();
    // The back key closes what is on top: the settings or the history (over the pause panel
    // or the screen), then the quit confirmation, else it toggles the pause panel.
    if (Engine().BackKeyPressed()) {
        if (settingsPanel && settingsPanel->IsOpen()) {
            settingsPanel->Close();
        } else if (historyPanel && historyPanel->IsOpen()) {
            historyPanel->Close();
        } else if (leave && leave->Asking()) {
            leave->Cancel();
        } else {
            TogglePause();
        }
    }
}

void GameScreenController::OnApplicationPause(bool paused) {
    if (paused) {
        _reader.Stop();
        SaveCheckpoint();
    }
}

void GameScreenController::OnApplicationFocus(bool focused) {
    if (!focused) {
        _reader.Stop();
        SaveCheckpoint();
    }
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

void GameScreenController::ShowQuitConfirmation() {
    const bool saved = SaveCheckpoint();
    if (leave) {
        leave->AskQuit(saved, _flow->SaveState().problem);
    }
}

void GameScreenController::RequestReturnToMenu() {
    if (SaveCheckpoint() || !leave || !leave->AskMenu(_flow->SaveState().problem)) {
        ReturnToMenu();
    }
}

void GameScreenController::ConfirmLeave() {
    if (leave && leave->ForMenu()) {
        ReturnToMenu();
    } else {
        QuitGame();
    }
}

void GameScreenController::QuitGame() {
    SaveCheckpoint();
    ReleaseVoice();
    Engine().Device().Quit();
}

void GameScreenController::ReturnToMenu() {
    SaveCheckpoint();
    ReleaseVoice();
    if (Launch::GameBootstrap* launcher = Launch::GameBootstrap::Instance()) {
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
            settlement->ShowFinal(summary);
        }
        // The entry is written and saved; the ending is told over it first.
        if (ending && endingSequence) {
            const Narrative::EventNode& node = *Line();
            endingSequence->Play(node.speaker, staging ? staging->Ending(node.id) : nullptr);
        }
        return;
    }
    const Systems::SettlementView offer = _flow->Settle();
    Forward();
    if (prototypeAudio) {
        prototypeAudio->PlaySettlement();
    }
    if (settlement) {
        settlement->ShowReceipt(offer);
    }
    ShowStats(*CurrentState());
    if (!settlement || !settlement->Offer(offer.upgrades, _captionSize)) {
        ShowError("设备升级界面未完整绑定。");
    }
}

void GameScreenController::SelectUpgrade(const std::string& equipmentId) {
    std::string error;
    const std::optional<Systems::SettledView> settled = _flow->TryPickUpgrade(equipmentId, error);
    Forward();
    if (settled && settlement) {
        settlement->ShowSettled(*settled, _flow->SaveState().problem, _captionSize);
    } else if (!settled && !error.empty()) {
        ShowError(error);
    }
}

void GameScreenController::CompleteNightWithoutUpgrade() {
    const std::optional<Systems::SettledView> settled = _flow->CompleteWithoutUpgrade();
    Forward();
    if (settled && settlement) {
        settlement->ShowSettled(*settled, _flow->SaveState().problem, _captionSize);
    }
}

void GameScreenController::CompleteSettlement() {
    if (_flow->FinalEnding()) {
        ReturnToMenu();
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
