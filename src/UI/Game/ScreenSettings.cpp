/*
 * Loads the stored settings on each call, derives one text size from them and hands it to the
 * views that are bound. ApplyChange does the same first, then tells the reveal and the two sound
 * controllers to bring themselves up to date.
 */
#include "UI/Game/ScreenSettings.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "UI/Game/TypewriterText.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SoundscapeController.h"
#include "UI/Theme.h"

namespace Quietwick::UI {

ScreenSettings::Applied ScreenSettings::ApplyTextSize() {
    Applied applied;
    applied.settings = Systems::GameSettingsService::Load(Engine().Preferences());
    applied.reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    applied.size = Systems::TextSizeOf(applied.settings, applied.reading);
    applied.body = Theme::Type::BodyAt(applied.size);
    applied.caption = Theme::Type::CaptionAt(applied.size);
    if (dialogue) {
        dialogue->SetTextSize(applied.body, applied.caption);
    }
    if (choices) {
        choices->SetTextSize(applied.body);
    }
    if (settlement) {
        settlement->SetTextSize(applied.body);
    }
    // The cards and their labels are bound separately, so either can be absent; a null entry is
    // passed over below.
    for (Engine::Label* label :
         {toast ? toast->text.Get() : nullptr, notice ? notice->text.Get() : nullptr}) {
        if (label != nullptr) {
            label->SetFontSize(applied.caption);
        }
    }
    return applied;
}

ScreenSettings::Applied ScreenSettings::ApplyChange() {
    const Applied applied = ApplyTextSize();
    // The typewriter is given no values: it reads the preferences itself, so a change must be
    // stored before this call to have an effect.
    if (dialogue && dialogue->typewriter) {
        dialogue->typewriter->ApplySettings();
    }
    if (audio) {
        audio->ApplyVolumes();
    }
    if (scenery && scenery->soundscape) {
        scenery->soundscape->ApplyVolumes();
    }
    return applied;
}

} // namespace Quietwick::UI
