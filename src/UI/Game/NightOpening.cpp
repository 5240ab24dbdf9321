/*
 * Begin holds the next line only if the title card really shows, and Update plays a held line in
 * the first frame that no card covers it.
 */
#include "UI/Game/NightOpening.h"

#include "UI/Game/DialogueBox.h"
#include "UI/SceneStage.h"

namespace Quietwick::UI {

void NightOpening::Begin(std::int32_t night) {
    if (!stage) {
        return;
    }
    if (const Systems::NightStaging* staged = staging ? staging->Night(night) : nullptr) {
        stage->ShowTitleCard(night, staged->title);
        _holdNextLine = stage->TitleCardShowing();
    }
}

void NightOpening::Update() {
    if (dialogue && dialogue->Held() && (!stage || !stage->TitleCardShowing())) {
        dialogue->PlayHeld();
    }
}

} // namespace Quietwick::UI
