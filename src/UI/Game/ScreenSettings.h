#pragma once

#include "Engine/Scene/Component.h"
#include "Engine/Scene/Ref.h"
#include "Systems/GameSettingsData.h"
#include "Systems/ReaderSettings.h"
#include "UI/Game/DialogueBox.h"
#include "UI/Game/NightViews.h"
#include "UI/Theme.h"

namespace Quietwick::UI {

class PrototypeAudioController;

// The player's settings on the game screen's views: one text size for everything a player
// reads on it, and a change in the settings panel applied to the line on screen (its reveal,
// the voice's and the ambience's volumes). Unbound views are skipped.
class ScreenSettings : public Engine::ComponentOf<ScreenSettings> {
public:
    // The settings as stored, and the sizes they give.
    struct Applied {
        Systems::GameSettingsData settings;
        Systems::ReaderSettingsData reading;
        Systems::TextSize size{Systems::TextSize::Standard};
        float body{Theme::Type::Body};
        float caption{Theme::Type::Caption};
    };

    Engine::Ref<DialogueBox> dialogue;
    Engine::Ref<ChoiceList> choices;
    Engine::Ref<NightEndPanel> settlement;
    Engine::Ref<ChangeToast> toast;
    Engine::Ref<NoticeCard> notice;
    Engine::Ref<PrototypeAudioController> audio;
    Engine::Ref<Scenery> scenery;

    // The stored settings' text size on every view.
    Applied ApplyTextSize();
    // The settings panel changed: the text size, then the line's reveal and the volumes.
    Applied ApplyChange();
};

} // namespace Quietwick::UI
