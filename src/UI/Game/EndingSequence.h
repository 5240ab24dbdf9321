#pragma once

#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Systems/StagingMap.h"

#include <string>
#include <string_view>

namespace Quietwick::UI {

class SceneStage;

// An ending told whole once its last line is read, over the archive entry the screen has
// already written and saved: the ending's illustration with its title set as a title and
// its closing lines, then the credits rolling up, then (a tap) the archive entry beneath.
// 减少动效 shows each step at once and still; every text follows the text size.
class EndingSequence : public Engine::Component {
public:
    enum class Step { Hidden, Illustration, Credits };

    Engine::Ref<Engine::GameObject> root;
    Engine::Ref<Engine::PictureLayer> picture;
    Engine::Ref<Engine::Image> shade;
    Engine::Ref<Engine::Label> kicker; // 结局, 隐藏结局
    Engine::Ref<Engine::Label> title;
    Engine::Ref<Engine::Label> closing;
    Engine::Ref<Engine::Label> credits;
    Engine::Ref<Engine::Label> hint;
    Engine::Ref<SceneStage> stage; // the scene on screen, when an ending has no picture

    static constexpr double CreditsSpeed = 90.0; // reference pixels a second
    static constexpr double LinesDelay = 0.8;    // the closing lines after the title
    static constexpr std::string_view CreditsText =
        "夜班便利店\n\n\n故事\nQuietwick 项目组\n\n美术\nQuietwick 项目组\n\n声音\nQuietwick 项目组\n\n"
        "程序\nQuietwick 项目组\n\n\n一个 Quietwick 作品\n\n感谢你值完这五个夜班。\n\n\n终";

    // Starts the sequence for an ending node: its speaker names the ending ("结局：…"), its
    // staging gives the picture and the closing lines (without one, the node's scene and no
    // closing lines).
    void Play(std::string_view endingName, const Systems::EndingStaging* staging);
    // A tap: the next step, and after the credits the archive entry.
    void Next();
    Step CurrentStep() const { return _step; }
    // Whether the credits have rolled to their end (at once under 减少动效).
    bool CreditsDone() const;

    // "结局：下一位夜班店员" as the kicker "结局" and the title "下一位夜班店员".
    static std::pair<std::string, std::string> SplitName(std::string_view name);

protected:
    void Update() override;
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    void Arrange(double now);
    bool Still() const;

    Step _step{Step::Hidden};
    double _stepStart{0.0};
};

// Builds the sequence's objects under the canvas, its text inside the named safe area's
// shape, hidden.
EndingSequence& BuildEndingSequence(Engine::GameObject& canvas, std::string_view safeAreaName);

} // namespace Quietwick::UI
