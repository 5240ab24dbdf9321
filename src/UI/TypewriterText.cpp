/*
 * Sets a label's text and raises its visible-character count one step per wait. The shorter Play
 * overloads fill in defaults and end in the four-argument one, which ends the previous line,
 * settles the speed and only then starts RevealRoutine, since the routine reads the speed once.
 * Complete cuts a reveal short through the same routine handle, playing flag and audio reference.
 */
#include "UI/TypewriterText.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "UI/PrototypeAudioController.h"

#include <algorithm>

namespace Quietwick::UI {

namespace {

constexpr float MinimumVoicePacedSpeed = 1.0f;
constexpr float MaximumVoicePacedSpeed = 120.0f;
constexpr double ShortestPacingClipSeconds = 0.1;

} // namespace

void TypewriterText::Awake() {
    _text = GetComponent<Engine::Label>();
}

void TypewriterText::Play(std::string_view content) {
    Play(content, "", Engine::AudioClip{}, nullptr);
}

void TypewriterText::Play(std::string_view content, const Engine::AudioClip& voiceClip,
                          PrototypeAudioController* dialogueAudio) {
    Play(content, "", voiceClip, dialogueAudio);
}

void TypewriterText::Play(std::string_view content, std::string_view speaker,
                          const Engine::AudioClip& voiceClip, PrototypeAudioController* dialogueAudio) {
    if (!_text) {
        _text = GetComponent<Engine::Label>();
    }
    if (_routine) {
        StopRoutine(_routine);
    }
    _isPlaying = false;
    // Must come before the reference is replaced below: the old line may be speaking through
    // another controller.
    if (_dialogueAudio) {
        _dialogueAudio->StopDialogueVoice();
    }
    Engine::Label* label = _text.Get();
    if (label != nullptr) {
        label->SetText(content);
    }
    _dialogueAudio = dialogueAudio;

    const Systems::GameSettingsData settings = Systems::GameSettingsService::Load(Engine().Preferences());
    charactersPerSecond = settings.CharactersPerSecond();
    int count = 0;
    if (label != nullptr) {
        // Counted by the label after layout, not from content, whose size is in bytes.
        label->ForceLayout();
        count = label->CharacterCount();
    }
    float rate = 1.0f;
    if (_dialogueAudio) {
        rate = _dialogueAudio->PlayDialogueVoice(voiceClip, speaker, settings.DialogueSpeedMultiplier());
    }
    // Needs a clip longer than 0.1 s, so the division never sees a zero length. At rate 1.5, 60
    // characters over 4 s give 22.5 per second; 2 characters over 10 s give 0.3, raised to 1.
    if (!voiceClip.IsEmpty() && count >= 1 && voiceClip.Length() > ShortestPacingClipSeconds) {
        const auto length = static_cast<float>(voiceClip.Length());
        charactersPerSecond = std::clamp((rate * static_cast<float>(count)) / length, MinimumVoicePacedSpeed,
                                         MaximumVoicePacedSpeed);
    }
    if (label == nullptr) {
        return;
    }
    label->SetMaxVisibleCharacters(0);
    const Engine::RoutineHandle handle = StartRoutine(RevealRoutine());
    // Empty text ends the routine without a wait, so its handle is already finished here and is
    // not kept.
    if (Engine().IsRoutineRunning(handle)) {
        _routine = handle;
    } else if (!handle) {
        // The reveal could not start (the object is inactive): never leave the text hidden.
        label->SetMaxVisibleCharacters(Engine::Label::ShowAll);
        _isPlaying = false;
    }
}

void TypewriterText::Complete() {
    Engine::Label* label = _text.Get();
    if (label == nullptr) {
        return;
    }
    if (_routine) {
        StopRoutine(_routine);
    }
    label->SetMaxVisibleCharacters(Engine::Label::ShowAll);
    _isPlaying = false;
    if (_dialogueAudio) {
        _dialogueAudio->StopDialogueVoice();
    }
}

Engine::Routine TypewriterText::RevealRoutine() {
    _isPlaying = true;
    Engine::Label* label = _text.Get();
    label->ForceLayout();
    const int characterCount = label->CharacterCount();
    const Engine::WaitRealtime delay{1.0f / charactersPerSecond};
    int visible = 1;
    // The label can go away during a wait, so it is checked again before each step.
    while (visible <= characterCount && _text) {
        _text->SetMaxVisibleCharacters(visible);
        co_await delay;
        ++visible;
    }
    if (_text) {
        _text->SetMaxVisibleCharacters(Engine::Label::ShowAll);
    }
    _routine = {};
    _isPlaying = false;
}

} // namespace Quietwick::UI
