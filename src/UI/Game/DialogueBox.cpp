/*
 * Presents a story node: DialogueBox handles its text and voice, Scenery its picture and ambience.
 * ShowLine ends the previous voice and then shows, plays or holds the new line; PlayHeld starts a
 * held one, and Tick looks again for a voice that wasn't there at first. The held and awaited
 * flags and the retry time link these calls. Scenery stages the picture before the sound, because
 * the soundscape takes its scene from the stage.
 */
#include "UI/Game/DialogueBox.h"

#include "Base/Text.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Text/TextMarkup.h"
#include "Systems/GameSettingsService.h"
#include "UI/Game/TypewriterText.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SceneStage.h"
#include "UI/SoundscapeController.h"

#include <algorithm>
#include <utility>

namespace Quietwick::UI {

namespace {

constexpr const char* VoiceFolder = "Voice";

} // namespace

void DialogueBox::ShowLine(const Narrative::EventNode& node, std::string_view speakerName, Reveal reveal) {
    if (speaker) {
        speaker->SetText(speakerName);
    }
    _held = false;
    // Must come before _voice is overwritten below, or the old clip would never be released.
    // Clearing the awaited flag as well keeps Tick from fetching a voice for a skipped line.
    ReleaseVoice();
    _voiceAwaited = false;
    // A screen reader hears the line whole as it appears, not letter by letter as it is
    // revealed; the lines skip goes through are not read out ten a second.
    if (reveal != Reveal::Skip) {
        Engine().Device().Announce(std::string(speakerName) + "：" +
                                   Engine::TextMarkup::PlainText(node.text));
    }
    if (reveal == Reveal::Skip) {
        // Its voice is not even loaded.
        if (typewriter) {
            typewriter->Show(node.text);
        } else if (dialogue) {
            dialogue->SetText(node.text);
        }
    } else {
        // A failed load becomes an empty clip, so a missing voice costs a warning and the line
        // still appears.
        _voice = Engine()
                     .Service<Engine::AssetLoader>()
                     .LoadAudioClip(VoiceFolder, node.id)
                     .value_or(Engine::AudioClip{});
        if (_voice.IsEmpty()) {
            Engine().Log().Warning("未找到剧情语音：Voice/" + node.id);
        }
        // A voice may still be on its way (the web fetches a night's voices when it is
        // played): looked for again while the line appears.
        _voiceAwaited = _voice.IsEmpty() && audio;
        _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
        if (typewriter && reveal == Reveal::HoldForTitle) {
            typewriter->Show(""); // PlayHeld plays it once the title card is gone
            _held = true;
            // Text and speaker are copied because PlayHeld is given no node.
            _heldText = node.text;
            _heldSpeaker = node.speaker;
        } else if (typewriter) {
            typewriter->Play(node.text, node.speaker, _voice, audio.Get());
            // The reveal is started and completed at once, which puts the whole text up while the
            // voice plays on.
            if (reveal == Reveal::PlayWhole) {
                typewriter->CompleteKeepingVoice();
            }
        } else {
            if (dialogue) {
                dialogue->SetText(node.text);
            }
            // With no typewriter to hand the clip to, the voice is started here, at the speed from
            // the player's settings.
            if (audio) {
                const float multiplier =
                    Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
                audio->PlayDialogueVoice(_voice, node.speaker, multiplier);
            }
        }
    }
    CountCharacters();
}

void DialogueBox::PlayHeld() {
    _held = false;
    if (!typewriter) {
        return;
    }
    typewriter->Play(_heldText, _heldSpeaker, _voice, audio.Get());
    // The wait for the next voice attempt is counted from the moment the line starts to appear.
    _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
    CountCharacters();
}

// Makes at most one attempt per VoiceRetrySeconds. An attempt that finds nothing leaves the flag
// set, so the search goes on until a clip arrives or the text is complete.
void DialogueBox::Tick(const Narrative::EventNode* node) {
    if (!_voiceAwaited || Engine().RealtimeSinceStartup() < _voiceRetryAt) {
        return;
    }
    _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
    if (node == nullptr || !audio || !typewriter || !typewriter->IsPlaying()) {
        _voiceAwaited = false; // the line is complete: too late to start its voice
        return;
    }
    Engine::AudioClip clip = Engine()
                                 .Service<Engine::AssetLoader>()
                                 .LoadAudioClip(VoiceFolder, node->id)
                                 .value_or(Engine::AudioClip{});
    if (clip.IsEmpty()) {
        return;
    }
    _voiceAwaited = false;
    _voice = std::move(clip);
    const float multiplier =
        Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
    // The text is already running, so a late voice is started beside it rather than by playing the
    // line again from its first letter.
    audio->PlayDialogueVoice(_voice, node->speaker, multiplier);
}

void DialogueBox::ShowError(std::string_view error) {
    if (speaker) {
        speaker->SetText("系统提示");
    }
    if (dialogue) {
        dialogue->SetText(error);
    }
}

// Playback stops before the clip is released, so the player isn't left using it. Emptying _voice
// makes a second call release nothing.
void DialogueBox::ReleaseVoice() {
    if (audio) {
        audio->StopDialogueVoice();
    }
    if (!_voice.IsEmpty()) {
        Engine().Service<Engine::AssetLoader>().Release(_voice);
        _voice = {};
    }
}

bool DialogueBox::Revealing() const {
    return typewriter && typewriter->IsPlaying();
}

// Does nothing once the text is complete. The marker is refreshed after completing, since it stays
// hidden during a reveal.
void DialogueBox::FinishReveal(bool open) {
    if (Revealing()) {
        typewriter->Complete();
        RefreshMarker(open);
    }
}

bool DialogueBox::VoicePlaying() const {
    return audio && audio->IsDialogueVoicePlaying();
}

void DialogueBox::RefreshMarker(bool open) {
    if (lineMarker) {
        // A held line has an empty text that isn't being revealed, so without the _held test the
        // marker would show under it.
        const bool shown = open && !Revealing() && !_held;
        if (lineMarker->ActiveSelf() != shown) {
            lineMarker->SetActive(shown);
        }
    }
}

void DialogueBox::SetTextSize(float body, float caption) {
    if (dialogue) {
        dialogue->SetFontSize(body);
    }
    if (speaker) {
        speaker->SetFontSize(caption);
    }
}

// A negative count is raised to 0 first, since the cast to an unsigned type would turn it into a
// huge number.
void DialogueBox::CountCharacters() {
    _characters = dialogue ? static_cast<std::size_t>(std::max(dialogue->CharacterCount(), 0)) : 0;
}

void Scenery::Stage(const Narrative::EventNode& node, const Core::GameState& state) {
    // The line's scene and pose: a pose stands in for the node's portrait where it is drawn.
    const Systems::Staging staged = staging ? staging->Resolve(state.currentNight, node.id)
                                            : Systems::StagingMap{}.Resolve(state.currentNight, node.id);
    if (!characterImage && !stage) {
        return;
    }
    // A node without a portrait shows no figure, even if the staging names a pose, but the stage
    // still gets its scene and atmosphere.
    if (Base::Text::IsBlank(node.portrait)) {
        if (characterImage) {
            characterImage->Object().SetActive(false);
        }
        if (stage) {
            stage->Show(staged, std::nullopt, state.sanity);
        }
        return;
    }
    const auto find = [&](std::string_view id) {
        return std::find_if(portraits.begin(), portraits.end(),
                            [&](const PortraitBinding& binding) { return binding.id == id; });
    };
    auto entry = find(node.portrait);
    // A pose with no binding is passed over, and the node's own portrait stands.
    if (!staged.pose.empty() && find(staged.pose) != portraits.end()) {
        entry = find(staged.pose);
    }
    std::optional<Engine::Picture> picture;
    if (entry != portraits.end()) {
        // Pictures are loaded the first time they are needed and kept in the binding, so later
        // lines reuse them.
        if (!entry->sprite.has_value() && !entry->spriteAsset.empty()) {
            entry->sprite = Engine().Service<Engine::AssetLoader>().LoadPicture(entry->spriteAsset);
            entry->spriteAsset.clear(); // one attempt; a picture that fails to load stays hidden
        }
        picture = entry->sprite;
    }
    // The stage comes first because the picture is moved away into characterImage below.
    if (stage) {
        stage->Show(staged, picture, state.sanity);
    }
    if (!characterImage) {
        return;
    }
    // Read before the move, after which picture can't be relied on.
    const bool shown = picture.has_value();
    characterImage->SetPicture(std::move(picture));
    characterImage->SetPreserveAspect(true);
    characterImage->Object().SetActive(shown);
}

void Scenery::Show(const Narrative::EventNode& node, const Core::GameState& state, bool skipped) {
    Stage(node, state);
    // Showing the same node again restages it without ringing the bell or playing its cues twice.
    // A skipped line loses its cues but still rings the bell on its first showing.
    const bool firstShowing = node.id != _lastNodeId;
    if (firstShowing) {
        _lastNodeId = node.id;
        if (audio && node.HasDoorbell()) {
            audio->PlayDoorBell();
        }
    }
    Sound(node, state, firstShowing && !skipped);
}

void Scenery::Sound(const Narrative::EventNode& node, const Core::GameState& state, bool cues) {
    if (!soundscape) {
        return;
    }
    // The ambience follows the scene the line stands on.
    soundscape->SetScene(stage ? stage->CurrentScene() : SoundscapeController::DefaultScene);
    soundscape->ShowNode(node.id, state, cues);
    // Heavy rain counts as 1, light rain as one half and none as 0. Without a staging map the last
    // value set stays in force.
    if (staging) {
        const Systems::Rain rain = staging->Resolve(state.currentNight, node.id).atmosphere.rain;
        soundscape->SetSeenRain(rain == Systems::Rain::Heavy   ? 1.0f
                                : rain == Systems::Rain::Light ? 0.5f
                                                               : 0.0f);
    }
}

} // namespace Quietwick::UI
