#pragma once

#include "Core/GameState.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Narrative/NarrativeData.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/SaveService.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

class PrototypeAudioController;
class TypewriterText;

// One entry of the game screen's portrait list: the id nodes name and its picture. A picture
// bound by asset path is decoded the first time a node shows it, so opening the screen does
// not pay for every portrait of the game.
struct PortraitBinding {
    std::string id;
    std::optional<Engine::Picture> sprite; // none (and no asset to load): the portrait is hidden
    std::string spriteAsset;               // loaded into sprite on first use when sprite is none
};

// Drives the game scene for one night: obtains the run's state (new or saved, by the launch
// mode), starts the night's story session, renders its current node, moves the story on,
// saves after every step and when the app leaves the foreground, offers pause and quit,
// and closes the night on the settlement panel (settlement and upgrade, an ending, or the
// end of a replayed chapter). The next night starts by loading the game scene again.
//
// The public fields are the scene's bindings, read and never set by the code; each may be
// left empty and its part of the behaviour is then skipped. Must not be copied.
class GameScreenController : public Engine::Component {
public:
    // Entry k-1 holds night k; an empty entry is a night without a file.
    std::vector<std::shared_ptr<const Engine::TextAsset>> narrativeNights;
    std::vector<PortraitBinding> portraits;
    Engine::Ref<Engine::Label> dialogueText;
    Engine::Ref<Engine::Label> speakerText;
    Engine::Ref<Engine::Label> statsText;
    Engine::Ref<Engine::Label> nightText;
    Engine::Ref<Engine::Button> continueButton;
    Engine::Ref<TypewriterText> typewriter;
    Engine::Ref<Engine::Image> characterImage;
    Engine::Ref<PrototypeAudioController> prototypeAudio;
    Engine::Ref<Engine::GameObject> choicesRoot;
    Engine::Ref<Engine::Button> choiceButtonTemplate;
    Engine::Ref<Engine::GameObject> settlementPanel;
    Engine::Ref<Engine::Label> settlementSummary;
    Engine::Ref<Engine::GameObject> upgradeRoot;
    Engine::Ref<Engine::Button> upgradeButtonTemplate;
    Engine::Ref<Engine::Button> settlementContinueButton;
    Engine::Ref<Engine::GameObject> pausePanel;
    Engine::Ref<Engine::GameObject> quitConfirmationPanel;
    // The save slot the run is continued from and saved to; unbound, nothing is saved.
    std::shared_ptr<Systems::SaveService> saveService;

    // Name of the single upgrade-area button offered when every catalogue piece is owned.
    static constexpr const char* NoUpgradeButtonName = "Upgrade_None";

    // The continue button: completes a reveal, else goes on or closes the night.
    void Advance();
    void TogglePause();
    void ResumeGame();
    void ShowQuitConfirmation();
    void CancelQuit();
    void QuitGame();
    void ReturnToMenu();
    // The settlement panel's continue button.
    void CompleteSettlement();

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    void InitializeSession();
    Core::GameState CreateOrLoadState();
    void ApplyPresentationSettings();
    void RenderCurrentNode();
    void RenderCharacter(const Narrative::EventNode* node);
    void PlayNodeFeedback(const Narrative::EventNode* node);
    void ReleaseDialogueVoice();
    void CreateChoiceButton(const Narrative::ChoiceData& choice);
    void SelectChoice(const std::string& choiceId);
    void SaveCheckpoint();
    void ClearChoices();
    void ShowError(std::string_view error);
    static void SetButtonLabel(Engine::Button* button, std::string_view label);

    void ShowSettlement();
    void RenderUpgradeCandidates();
    void SelectUpgrade(const std::string& equipmentId);
    void CompleteNightWithoutUpgrade();
    void FinishSettledNight(std::string_view acquiredLine, std::int32_t completedNight);
    std::int32_t BoundNightCount() const;
    void ClearUpgradeButtons();
    void ShowEnding();
    void ShowChapterReplayComplete();

    Core::GameState* CurrentState() const;
    Engine::Button* CopyButton(const Engine::Button& original, Engine::GameObject& parent, std::string name);

    std::vector<Engine::Ref<Engine::Button>> _spawnedChoices;
    std::vector<Engine::Ref<Engine::Button>> _spawnedUpgrades;
    // Declared before the session that points into it, so that it is destroyed after it.
    std::unique_ptr<Core::GameState> _state;
    std::unique_ptr<Narrative::NarrativeSession> _session;
    bool _isTerminal{false};
    bool _settlementVisible{false};
    bool _upgradeSelected{false};
    bool _finalEnding{false};
    std::string _lastRenderedNodeId;
    Engine::AudioClip _activeVoiceClip; // empty when the node has none
};

} // namespace Quietwick::UI
