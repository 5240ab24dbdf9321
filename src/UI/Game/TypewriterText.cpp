/*
 * Reveals a label's text by raising its limit of visible characters from a routine, with the voice
 * started beside it. The Play overloads all end in the longest one, which stops the earlier reveal
 * and voice, picks the speed and starts RevealRoutine. The routine reads the speed, `_revealStart`
 * and `_revealBase` anew each frame, which lets ApplySettings change the pace midway. `_isPlaying`
 * speaks of the reveal alone; the voice may go on after it turns false.
 */
#include "UI/Game/TypewriterText.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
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
    // The old voice must stop before `_dialogueAudio` is replaced below, since the new line may
    // come with another controller or none.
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
        // The count has to be that of the new text, because the voice pace is worked out from it.
        label->ForceLayout();
        count = label->CharacterCount();
    }
    float rate = 1.0f;
    if (_dialogueAudio) {
        rate = _dialogueAudio->PlayDialogueVoice(voiceClip, speaker, settings.DialogueSpeedMultiplier());
    }
    // Very short clips are left out, which also keeps the division below away from zero. With 60
    // characters, a clip of 4 seconds and a rate of 1.5 the speed is 1.5 * 60 / 4 = 22.5
    // characters a second, so the text takes about 2.7 seconds, as long as the voice.
    _voicePaced = !voiceClip.IsEmpty() && count >= 1 && voiceClip.Length() > ShortestPacingClipSeconds;
    if (_voicePaced) {
        const auto length = static_cast<float>(voiceClip.Length());
        charactersPerSecond = std::clamp((rate * static_cast<float>(count)) / length, MinimumVoicePacedSpeed,
                                         MaximumVoicePacedSpeed);
    }
    if (label == nullptr) {
        return;
    }
    // Tested only after the voice has started, so the line is still heard; `_isPlaying` stays
    // false.
    if (Systems::ReaderSettingsService::Load(Engine().Preferences()).reducedMotion) {
        label->SetMaxVisibleCharacters(Engine::Label::ShowAll);
        return;
    }
    label->SetMaxVisibleCharacters(0);
    const Engine::RoutineHandle handle = StartRoutine(RevealRoutine());
    // With an empty text the routine ends without reaching its wait. Its handle is kept only while
    // it runs, or `_routine` would name a finished reveal.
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
    // A stopped routine never reaches its own last steps, so the limit and the flag are set here.
    label->SetMaxVisibleCharacters(Engine::Label::ShowAll);
    _isPlaying = false;
    if (_dialogueAudio) {
        _dialogueAudio->StopDialogueVoice();
    }
}

void TypewriterText::CompleteKeepingVoice() {
    if (_routine) {
        StopRoutine(_routine);
    }
    if (Engine::Label* label = _text.Get()) {
        label->SetMaxVisibleCharacters(Engine::Label::ShowAll);
    }
    _isPlaying = false;
}

// Play clears away the earlier reveal and voice and sets the text; Complete then uncovers it in
// the same call, so no frame shows it in part.
void TypewriterText::Show(std::string_view content) {
    Play(content, Engine::AudioClip{}, nullptr);
    Complete();
}

void TypewriterText::ApplySettings() {
    if (!_isPlaying || !_text) {
        return;
    }
    if (Systems::ReaderSettingsService::Load(Engine().Preferences()).reducedMotion) {
        if (_routine) {
            StopRoutine(_routine);
        }
        _text->SetMaxVisibleCharacters(Engine::Label::ShowAll);
        _isPlaying = false;
        return;
    }
    if (!_voicePaced) {
        // Counting starts afresh from what is visible now. With 20 characters shown and a new
        // speed of 60, a tenth of a second later 26 are due; with the old start, all the time
        // already passed would count at the new speed and the text would jump.
        _revealBase = std::max(_text->MaxVisibleCharacters(), 1);
        _revealStart = Engine().RealtimeSinceStartup();
        charactersPerSecond =
            Systems::GameSettingsService::Load(Engine().Preferences()).CharactersPerSecond();
    }
}

Engine::Routine TypewriterText::RevealRoutine() {
    _isPlaying = true;
    Engine::Label* label = _text.Get();
    label->ForceLayout();
    const int characterCount = label->CharacterCount();
    // The characters due follow the time elapsed since the start, not a count of frames: at
    // 30 frames a second, 64 characters a second show two or three a frame. Character k is
    // due after k - 1 intervals of 1 / charactersPerSecond, and the reveal ends after n.
    // ApplySettings moves the start to where a new speed takes over.
    _revealStart = Engine().RealtimeSinceStartup();
    _revealBase = 1;
    int visible = 1;
    // `_text` is tested after every wait, as the label may be gone by the next frame.
    while (visible <= characterCount && _text) {
        _text->SetMaxVisibleCharacters(visible);
        co_await Engine::NextFrame{};
        // The tiny addition keeps an interval that has just been reached from being cut down by
        // rounding, such as 2.9999999999 to 2.
        const double intervals =
            (Engine().RealtimeSinceStartup() - _revealStart) * static_cast<double>(charactersPerSecond) +
            1e-9;
        // Capped before the cast, so a long stall cannot overflow the int. The cap plus the base
        // is still past the last character, so the loop ends.
        visible = _revealBase + static_cast<int>(std::min(intervals, static_cast<double>(characterCount)));
    }
    if (_text) {
        _text->SetMaxVisibleCharacters(Engine::Label::ShowAll);
    }
    // Cleared so that a later Play or Complete does not try to stop a routine that has ended.
    _routine = {};
    _isPlaying = false;
}

} // namespace Quietwick::UI
