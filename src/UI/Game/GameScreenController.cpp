#include "UI/Game/GameScreenController.h"

#include "Base/Text.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Text/TextMarkup.h"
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
#include "UI/Theme.h"

#include <algorithm>
#include <utility>

namespace Quietwick::UI {

namespace {

constexpr const char* VoiceFolder = "Voice";

std::string StatsLine(const Core::GameState& state) {
    return "营业额 " + std::to_string(state.money) + "   精神 " + std::to_string(state.sanity) + "   异常 " +
           std::to_string(state.anomaly);
}

void SetActiveIfBound(const Engine::Ref<Engine::GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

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
    const Engine::Ref<GameScreenController> self(this);
    if (choices) {
        choices->tapped = [self](const std::string& choiceId) {
            if (self) {
                self->TapChoice(choiceId);
            }
        };
    }
    if (settlement) {
        settlement->picked = [self](const std::string& equipmentId) {
            if (self) {
                self->SelectUpgrade(equipmentId);
            }
        };
        settlement->pickedNone = [self] {
            if (self) {
                self->CompleteNightWithoutUpgrade();
            }
        };
    }
    if (settingsPanel) {
        settingsPanel->changed = [self = Engine::Ref<GameScreenController>(this)] {
            if (self) {
                self->ApplySettingsChange();
            }
        };
    }
    InitializeSession();
}

void GameScreenController::InitializeSession() {
    Systems::NightFlowSources sources;
    for (const std::shared_ptr<const Engine::TextAsset>& night : narrativeNights) {
        sources.nights.push_back(night ? std::optional<std::string_view>(night->text) : std::nullopt);
    }
    sources.readNodes = readNodes;
    sources.saveService = saveService;
    sources.storyMigrations = storyMigrations;
    _flow = std::make_unique<Systems::NightFlow>(std::move(sources));
    // Taken in every mode, so that a state left by one screen never outlives the next.
    std::optional<Core::GameState> kept = unsaved ? unsaved->Take() : std::nullopt;
    _flow->LoadState(std::move(kept), Core::GameLaunchContext::Mode() == Core::GameLaunchMode::Continue);
    const bool keptUnread = !_flow->SaveState().keptUnread.empty();
    Forward();
    if (keptUnread) {
        ShowSaveNotice();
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
    // The story update's line stands in the notice until the player's first step, which
    // shows the save notices again.
    if (notice && notice->text && !updateLine.empty()) {
        notice->Show(std::string(updateLine));
        _flow->StoryNoticeShown();
    }
    // A night opened at its first line opens with its title card; the line waits behind it
    // (its reveal and its voice start when the card is gone), so nothing is said unseen.
    if (stage && _flow->AtNightStart()) {
        const std::int32_t night = _flow->State()->currentNight;
        const Systems::NightStaging* staged = staging ? staging->Night(night) : nullptr;
        if (staged != nullptr) {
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
    if (!checkpoint) {
        return;
    }
    if (checkpoint->written && history) {
        history->Saved(*_flow->State());
    }
    if (checkpoint->noticeChanged) {
        ShowSaveNotice();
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
    if (dialogueText) {
        dialogueText->SetFontSize(Theme::Type::BodyAt(size));
    }
    if (speakerText) {
        speakerText->SetFontSize(Theme::Type::CaptionAt(size));
    }
    // Everything else a player reads on this screen follows the same size.
    _bodySize = Theme::Type::BodyAt(size);
    _captionSize = Theme::Type::CaptionAt(size);
    if (choices) {
        choices->SetTextSize(_bodySize);
    }
    if (settlement) {
        settlement->SetTextSize(_bodySize);
    }
    if (toast && toast->text) {
        toast->text->SetFontSize(_captionSize);
    }
    if (notice && notice->text) {
        notice->text->SetFontSize(_captionSize);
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
        statsText->SetText(StatsLine(state));
    }
}

// A change in the settings panel, on the line on screen: its size, its reveal, its volume.
void GameScreenController::ApplySettingsChange() {
    ApplyPresentationSettings();
    if (typewriter) {
        typewriter->ApplySettings();
    }
    if (prototypeAudio) {
        prototypeAudio->ApplyVolumes();
    }
    if (soundscape) {
        soundscape->ApplyVolumes();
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
    ReaderLine shown;
    shown.canContinue = !hasChoices && !_isTerminal;
    shown.read = _lineRead;
    const bool reading = _reader.CurrentMode() != ReaderControls::Mode::Off;
    const bool skipping = _reader.LineShown(shown, Engine().RealtimeSinceStartup());
    // Auto or skip brought the player to a choice: its line shows whole, the choices ready.
    const bool stoppedAtChoice = reading && hasChoices && _reader.CurrentMode() == ReaderControls::Mode::Off;
    RenderCharacter(&node);
    const bool firstShowing = node.id != _lastRenderedNodeId;
    PlayNodeFeedback(&node);
    if (soundscape) {
        // The ambience follows the scene the line stands on.
        soundscape->SetScene(stage ? stage->CurrentScene() : SoundscapeController::DefaultScene);
        soundscape->ShowNode(node.id, state, firstShowing && !skipping);
        if (staging) {
            const Systems::Rain rain = staging->Resolve(state.currentNight, node.id).atmosphere.rain;
            soundscape->SetSeenRain(rain == Systems::Rain::Heavy   ? 1.0f
                                    : rain == Systems::Rain::Light ? 0.5f
                                                                   : 0.0f);
        }
    }
    // A scene without the speaker, stats or dialogue label still plays the story; it only
    // loses that line, so a half-built scene can be tried out.
    if (speakerText) {
        speakerText->SetText(view.speaker);
    }
    // Only the line a title card covers waits for it; any later line (skip, a choice) plays.
    const bool holdForTitle = std::exchange(_holdNextLine, false);
    _lineHeldForTitle = false;
    ReleaseDialogueVoice();
    _voiceAwaited = false;
    // A screen reader hears the line whole as it appears, not letter by letter as it is
    // revealed; the lines skip goes through are not read out ten a second.
    if (!skipping) {
        Engine().Device().Announce(std::string(view.speaker) + "：" +
                                   Engine::TextMarkup::PlainText(node.text));
    }
    if (skipping) {
        // A line read before, gone through whole and silent: its voice is not even loaded.
        if (typewriter) {
            typewriter->Show(node.text);
        } else if (dialogueText) {
            dialogueText->SetText(node.text);
        }
    } else {
        _activeVoiceClip =
            Engine().Assets().LoadAudioClip(VoiceFolder, node.id).value_or(Engine::AudioClip{});
        if (_activeVoiceClip.IsEmpty()) {
            Engine().Log().Warning("未找到剧情语音：Voice/" + node.id);
        }
        // A voice may still be on its way (the web fetches a night's voices when it is
        // played): looked for again while the line appears.
        _voiceAwaited = _activeVoiceClip.IsEmpty() && prototypeAudio;
        _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
        if (typewriter && holdForTitle) {
            typewriter->Show(""); // StartHeldLine plays it once the title card is gone
            _lineHeldForTitle = true;
        } else if (typewriter) {
            typewriter->Play(node.text, node.speaker, _activeVoiceClip, prototypeAudio.Get());
            if (stoppedAtChoice) {
                typewriter->CompleteKeepingVoice();
            }
        } else {
            if (dialogueText) {
                dialogueText->SetText(node.text);
            }
            if (prototypeAudio) {
                const float multiplier =
                    Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
                prototypeAudio->PlayDialogueVoice(_activeVoiceClip, node.speaker, multiplier);
            }
        }
    }
    _lineCharacters =
        dialogueText ? static_cast<std::size_t>(std::max(dialogueText->CharacterCount(), 0)) : 0;
    if (nightText) {
        nightText->SetText("第 " + std::to_string(state.currentNight) + " 夜");
    }
    if (statsText) {
        ShowStats(state);
    }
    if (choices) {
        choices->Open(hasChoices);
    }
    if (continueButton) {
        continueButton->Object().SetActive(!hasChoices);
    }
    for (const Narrative::ChoiceData* choice : view.choices) {
        if (!choices || !choices->Add(*choice, typewriter && typewriter->IsPlaying())) {
            ShowError("选项按钮模板未绑定。");
        }
    }
    if (continueButton) {
        SetButtonLabel(continueButton.Get(), view.continueLabel);
    }
    RefreshLineMarker();
    RefreshReaderButtons();
}

void GameScreenController::RenderCharacter(const Narrative::EventNode* node) {
    // The line's scene and pose: a pose stands in for the node's portrait where it is drawn.
    Systems::Staging staged;
    if (node != nullptr) {
        staged = staging ? staging->Resolve(CurrentState()->currentNight, node->id)
                         : Systems::StagingMap{}.Resolve(CurrentState()->currentNight, node->id);
    }
    if (!characterImage && !stage) {
        return;
    }
    if (node == nullptr || Core::Text::IsBlank(node->portrait)) {
        if (characterImage) {
            characterImage->Object().SetActive(false);
        }
        if (stage) {
            stage->Show(staged, std::nullopt, CurrentState() ? CurrentState()->sanity : 100);
        }
        return;
    }
    const auto find = [&](std::string_view id) {
        return std::find_if(portraits.begin(), portraits.end(),
                            [&](const PortraitBinding& binding) { return binding.id == id; });
    };
    auto entry = find(node->portrait);
    if (!staged.pose.empty() && find(staged.pose) != portraits.end()) {
        entry = find(staged.pose);
    }
    std::optional<Engine::Picture> picture;
    if (entry != portraits.end()) {
        if (!entry->sprite.has_value() && !entry->spriteAsset.empty()) {
            entry->sprite = Engine().Assets().LoadPicture(entry->spriteAsset);
            entry->spriteAsset.clear(); // one attempt; a picture that fails to load stays hidden
        }
        picture = entry->sprite;
    }
    if (stage) {
        stage->Show(staged, picture, CurrentState()->sanity);
    }
    if (!characterImage) {
        return;
    }
    const bool shown = picture.has_value();
    characterImage->SetPicture(std::move(picture));
    characterImage->SetPreserveAspect(true);
    characterImage->Object().SetActive(shown);
}

void GameScreenController::PlayNodeFeedback(const Narrative::EventNode* node) {
    if (node == nullptr || node->id == _lastRenderedNodeId) {
        return;
    }
    _lastRenderedNodeId = node->id;
    if (prototypeAudio && node->HasDoorbell()) {
        prototypeAudio->PlayDoorBell();
    }
}

void GameScreenController::LookForLateVoice() {
    _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
    if (!_flow->HasSession() || !prototypeAudio || !typewriter || !typewriter->IsPlaying()) {
        _voiceAwaited = false; // the line is complete: too late to start its voice
        return;
    }
    const Narrative::EventNode& node = _flow->Session()->CurrentNode();
    Engine::AudioClip clip =
        Engine().Assets().LoadAudioClip(VoiceFolder, node.id).value_or(Engine::AudioClip{});
    if (clip.IsEmpty()) {
        return;
    }
    _voiceAwaited = false;
    _activeVoiceClip = std::move(clip);
    const float multiplier =
        Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
    prototypeAudio->PlayDialogueVoice(_activeVoiceClip, node.speaker, multiplier);
}

void GameScreenController::ReleaseDialogueVoice() {
    if (prototypeAudio) {
        prototypeAudio->StopDialogueVoice();
    }
    if (!_activeVoiceClip.IsEmpty()) {
        Engine().Assets().Release(_activeVoiceClip);
        _activeVoiceClip = {};
    }
}

void GameScreenController::SelectChoice(const std::string& choiceId) {
    if (!_flow->HasSession()) {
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
    if (_flow->TakeStoryNoticeDismissal()) {
        ShowSaveNotice();
    }
    Forward();
    RenderCurrentNode();
    if (toast) {
        toast->Show(Systems::DescribeChange(before, *CurrentState()), Engine().RealtimeSinceStartup());
    }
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
    if (_flow->TakeStoryNoticeDismissal()) {
        ShowSaveNotice();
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
        return;
    }
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop(); // the tap that ends auto or skip does nothing else
        return;
    }
    if (typewriter && typewriter->IsPlaying()) {
        CompleteReveal();
        return;
    }
    if (HoldsTapBack()) {
        return;
    }
    GoOn();
}

void GameScreenController::TapChoice(const std::string& choiceId) {
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop();
        return;
    }
    if (typewriter && typewriter->IsPlaying()) {
        CompleteReveal();
        return;
    }
    if (HoldsTapBack()) {
        return;
    }
    SelectChoice(choiceId);
}

void GameScreenController::TapScreen() {
    if (!_flow->HasSession() || Closed()) {
        return;
    }
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop();
        return;
    }
    if (typewriter && typewriter->IsPlaying()) {
        CompleteReveal();
        return;
    }
    if (!_isTerminal && continueButton && continueButton->IsClickable()) {
        Advance();
    }
}

// Auto and skip go on as continue does, except that they never close the night and a line
// they finish holds nothing back.
void GameScreenController::ReaderStep() {
    if (typewriter && typewriter->IsPlaying()) {
        typewriter->Complete();
        return;
    }
    if (!_isTerminal) {
        GoOn();
    }
}

ReaderLine GameScreenController::CurrentLine() const {
    ReaderLine line;
    line.revealing = typewriter && typewriter->IsPlaying();
    line.voicePlaying = prototypeAudio && prototypeAudio->IsDialogueVoicePlaying();
    line.canContinue = _flow && _flow->HasSession() && !_offersChoices && !_isTerminal;
    line.read = _lineRead;
    line.characters = _lineCharacters;
    line.textSpeed = _textSpeed;
    line.waitsForVoice = _autoWaitsForVoice;
    return line;
}

bool GameScreenController::PanelOpen() const {
    const auto shown = [](const Engine::Ref<Engine::GameObject>& panel) {
        return panel && panel->ActiveSelf();
    };
    return Closed() || shown(pausePanel) || shown(quitConfirmationPanel) ||
           (historyPanel && historyPanel->IsOpen()) || (settingsPanel && settingsPanel->IsOpen());
}

void GameScreenController::ToggleAuto() {
    _reader.SetMode(_reader.IsAuto() ? ReaderControls::Mode::Off : ReaderControls::Mode::Auto,
                    Engine().RealtimeSinceStartup());
    StoreReaderMode();
    RefreshReaderButtons();
}

void GameScreenController::ToggleSkip() {
    _reader.SetMode(_reader.IsSkip() ? ReaderControls::Mode::Off : ReaderControls::Mode::Skip,
                    Engine().RealtimeSinceStartup());
    StoreReaderMode();
    RefreshReaderButtons();
}

// What the player switched on is what the next night opens with; a mode that stopped by
// itself (at a choice, on a tap) leaves the stored choice alone.
void GameScreenController::StoreReaderMode() {
    Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    reading.autoAdvance = _reader.IsAuto();
    reading.skipRead = _reader.IsSkip();
    Systems::ReaderSettingsService::Save(reading, Engine().Preferences());
}

void GameScreenController::RefreshReaderButtons() {
    const ReaderLine line = CurrentLine();
    const bool open = _flow && _flow->HasSession() && !Closed();
    const auto refresh = [](const Engine::Ref<Engine::Button>& button, bool interactable, bool selected) {
        if (!button) {
            return;
        }
        if (button->Interactable() != interactable) {
            button->SetInteractable(interactable);
        }
        if (auto* look = button->GetComponent<Theme::ButtonLook>();
            look != nullptr && look->Selected() != selected) {
            look->SetSelected(selected);
        }
    };
    // A mode that could not go on from this line is not offered; one that is on can always
    // be switched off.
    refresh(autoButton, open && (line.canContinue || _reader.IsAuto()), _reader.IsAuto());
    refresh(skipButton, open && ((line.canContinue && line.read) || _reader.IsSkip()), _reader.IsSkip());
    refresh(historyButton, !Closed(), false);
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

void GameScreenController::CloseHistory() {
    if (historyPanel) {
        historyPanel->Close();
    }
}

void GameScreenController::OpenSettings() {
    if (settingsPanel) {
        _reader.Stop();
        settingsPanel->Open();
    }
}

void GameScreenController::CompleteReveal() {
    typewriter->Complete();
    _revealCompletedAt = Engine().RealtimeSinceStartup();
    _tapHeldBack = false;
    RefreshLineMarker();
}

void GameScreenController::RefreshLineMarker() {
    if (lineMarker) {
        const bool shown = _flow && _flow->HasSession() && (!typewriter || !typewriter->IsPlaying()) &&
                           !Closed() && !_lineHeldForTitle;
        if (lineMarker->ActiveSelf() != shown) {
            lineMarker->SetActive(shown);
        }
    }
}

// The second tap of a double tap that finished a line is dropped; one tap only, so that a
// player who taps again on purpose, however soon, is answered.
bool GameScreenController::HoldsTapBack() {
    if (_tapHeldBack || Engine().RealtimeSinceStartup() - _revealCompletedAt >= RevealDebounceSeconds) {
        return false;
    }
    _tapHeldBack = true;
    return true;
}

void GameScreenController::StartHeldLine() {
    _lineHeldForTitle = false;
    if (!_flow->HasSession() || !typewriter) {
        return;
    }
    const Narrative::EventNode& node = _flow->Session()->CurrentNode();
    typewriter->Play(node.text, node.speaker, _activeVoiceClip, prototypeAudio.Get());
    _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
    _lineCharacters =
        dialogueText ? static_cast<std::size_t>(std::max(dialogueText->CharacterCount(), 0)) : 0;
}

void GameScreenController::Update() {
    if (_lineHeldForTitle && (!stage || !stage->TitleCardShowing())) {
        StartHeldLine();
    }
    if (choices) {
        choices->SetWaiting(typewriter && typewriter->IsPlaying());
    }
    RefreshLineMarker();
    if (_voiceAwaited && Engine().RealtimeSinceStartup() >= _voiceRetryAt) {
        LookForLateVoice();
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
    RefreshReaderButtons();
    WatchDeferredStoreError();
    // The back key closes what is on top: the settings or the history (over the pause panel
    // or the screen), then the quit confirmation, else it toggles the pause panel.
    if (Engine().BackKeyPressed()) {
        if (settingsPanel && settingsPanel->IsOpen()) {
            settingsPanel->Close();
        } else if (historyPanel && historyPanel->IsOpen()) {
            CloseHistory();
        } else if (quitConfirmationPanel && quitConfirmationPanel->ActiveSelf()) {
            CancelQuit();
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
    ReleaseDialogueVoice();
}

void GameScreenController::TogglePause() {
    if (!pausePanel || Closed()) {
        return;
    }
    pausePanel->SetActive(!pausePanel->ActiveSelf());
}

void GameScreenController::ResumeGame() {
    SetActiveIfBound(pausePanel, false);
}

void GameScreenController::ShowQuitConfirmation() {
    const bool saved = SaveCheckpoint();
    _leavingForMenu = false;
    if (quitConfirmationText) {
        quitConfirmationText->SetText(saved ? std::string(SaveNotices::QuitSaved)
                                            : SaveNotices::QuitNotSaved(_flow->SaveState().problem));
    }
    if (quitConfirmationTitle) {
        quitConfirmationTitle->SetText("退出游戏");
    }
    SetButtonLabel(confirmQuitButton.Get(), "退出");
    SetActiveIfBound(pausePanel, false);
    SetActiveIfBound(quitConfirmationPanel, true);
}

void GameScreenController::RequestReturnToMenu() {
    if (SaveCheckpoint() || !quitConfirmationPanel) {
        ReturnToMenu();
        return;
    }
    _leavingForMenu = true;
    if (quitConfirmationText) {
        quitConfirmationText->SetText(SaveNotices::MenuNotSaved(_flow->SaveState().problem));
    }
    if (quitConfirmationTitle) {
        quitConfirmationTitle->SetText("返回主菜单");
    }
    SetButtonLabel(confirmQuitButton.Get(), "返回主菜单");
    SetActiveIfBound(pausePanel, false);
    SetActiveIfBound(quitConfirmationPanel, true);
}

void GameScreenController::ConfirmLeave() {
    if (_leavingForMenu) {
        ReturnToMenu();
    } else {
        QuitGame();
    }
}

void GameScreenController::DismissNotice() {
    if (notice) {
        notice->Dismiss();
    }
}

void GameScreenController::CancelQuit() {
    SetActiveIfBound(quitConfirmationPanel, false);
}

void GameScreenController::QuitGame() {
    SaveCheckpoint();
    ReleaseDialogueVoice();
    Engine().Device().Quit();
}

void GameScreenController::ReturnToMenu() {
    SaveCheckpoint();
    ReleaseDialogueVoice();
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        launcher->LoadScene(Core::SceneNames::MainMenu);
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

// One or two lines: saves failing and why, and the damaged saves this screen kept.
void GameScreenController::ShowSaveNotice() {
    if (!notice || !notice->text) {
        return;
    }
    const Systems::SaveStanding& save = _flow->SaveState();
    std::string text;
    if (save.failing) {
        text = SaveNotices::NotSaved(save.problem) + std::string(SaveNotices::RetryEveryStep);
    }
    if (save.setAside) {
        text += (text.empty() ? "" : "\n") + std::string(SaveNotices::SetAside);
    }
    if (!save.keptUnread.empty()) {
        text += (text.empty() ? "" : "\n") + SaveNotices::KeptUnread(save.keptUnread);
    }
    notice->Show(text);
}

void GameScreenController::ShowError(std::string_view error) {
    _reader.Stop();
    Engine().Log().Error(error);
    if (speakerText) {
        speakerText->SetText("系统提示");
    }
    if (dialogueText) {
        dialogueText->SetText(error);
    }
}

// End of night: the settlement and its upgrade, an ending, or a replayed chapter's end.
void GameScreenController::CloseNight() {
    if (Closed() || CurrentState() == nullptr) {
        return;
    }
    switch (_flow->Closing()) {
    case Systems::NightClosing::ReplayComplete:
        if (settlement) {
            settlement->ShowFinal(_flow->FinishReplay());
        } else {
            _flow->FinishReplay();
        }
        Forward();
        return;
    case Systems::NightClosing::Ending: {
        const std::string summary = _flow->FinishEnding();
        Forward();
        if (settlement) {
            settlement->ShowFinal(summary);
        }
        // The entry is written and saved; the ending is told over it first.
        if (endingSequence) {
            const Narrative::EventNode& node = _flow->Session()->CurrentNode();
            endingSequence->Play(node.speaker, staging ? staging->Ending(node.id) : nullptr);
        }
        return;
    }
    case Systems::NightClosing::Settlement:
        break;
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
    if (settled) {
        ShowSettled(*settled);
    } else if (!error.empty()) {
        ShowError(error);
    }
}

void GameScreenController::CompleteNightWithoutUpgrade() {
    const std::optional<Systems::SettledView> settled = _flow->CompleteWithoutUpgrade();
    Forward();
    if (settled) {
        ShowSettled(*settled);
    }
}

// The receipt closes with the pick and whether the night is saved.
void GameScreenController::ShowSettled(const Systems::SettledView& settled) {
    if (!settlement) {
        return;
    }
    std::string closing =
        settled.receipt + "\n\n" + settled.acquired + "第 " + std::to_string(settled.completedNight) +
        " 夜已完成，" +
        (settled.saved ? std::string("进度已保存。") : SaveNotices::NotSaved(_flow->SaveState().problem));
    if (settled.mayChange) {
        closing += "\n进入下一夜前，仍可改选设备。";
    }
    settlement->ShowSettled(settled, closing, _captionSize);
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
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        launcher->LoadScene(Core::SceneNames::Game);
    }
}

} // namespace Quietwick::UI
