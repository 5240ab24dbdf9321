#pragma once

#include "Engine/Scene/Component.h"
#include "Engine/Scene/Ref.h"
#include "Systems/StagingMap.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Quietwick::UI {

class DialogueBox;
class SceneStage;

// The opening of a night at its first line: the night's title card, and that line held
// behind it (its reveal and its voice start once the card is gone, tapped away or run out),
// so that nothing is said unseen. Its frame runs before the screen's, so the line plays in
// the frame the card goes.
class NightOpening : public Engine::ComponentOf<NightOpening> {
public:
    Engine::Ref<SceneStage> stage; // none: no title card, every line plays at once
    Engine::Ref<DialogueBox> dialogue;
    std::shared_ptr<const Systems::StagingMap> staging; // the nights' titles

    // The night opens at its first line: its title card, where it has a title.
    void Begin(std::int32_t night);
    // Whether the line about to show is the one under the card; asked once, so any later
    // line (skip, a choice) plays.
    bool TakeHold() { return std::exchange(_holdNextLine, false); }

protected:
    void Update() override;

private:
    bool _holdNextLine{false};
};

} // namespace Quietwick::UI
