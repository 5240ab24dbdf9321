/*
 * Builds the widget tree of the game screen and connects it to the GameScreenController that runs
 * it. RegisterGameScene stores a builder with the runtime, and BuildGameScene runs when that
 * builder is called with a scene. Small helpers place objects by anchors and offsets, then add
 * images, labels and buttons to them. The order of construction matters: audio, then widgets, then
 * the controller with its references, then the click handlers. After that the controller shows,
 * hides, fills and copies what was built here.
 */
#include "UI/GameScene.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "Launch/SceneNames.h"
#include "UI/GameScreenController.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SafeAreaFitter.h"
#include "UI/TypewriterText.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace Quietwick::UI {

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::TextAlignment;
using Engine::Vector2;

// The night-shift palette: a dark store seen under fluorescent light.
constexpr Color Backdrop{11, 16, 22, 255};
constexpr Color Panel{22, 31, 41, 238};
constexpr Color PanelEdge{38, 52, 66, 255};
// Alpha 205 of 255 is about 80 percent opaque, so the game stays faintly visible around an open
// card.
constexpr Color Overlay{4, 7, 10, 205};
constexpr Color Ink{230, 236, 241, 255};
constexpr Color Neon{126, 214, 200, 255};
constexpr Color Amber{232, 178, 84, 255};
constexpr Color ButtonFace{34, 47, 60, 255};
constexpr Color ButtonPressed{52, 72, 90, 255};
constexpr Color ButtonDisabled{27, 33, 40, 255};
constexpr Color AccentFace{33, 92, 86, 255};
constexpr Color AccentPressed{45, 122, 114, 255};

// Anchors are fractions of the parent and offsets are distances from them, with y growing upwards.
// The defaults fill the parent. Example: anchors {0, 0} and {1, 0} with offsets {60, 60} and {-60,
// 180} span the parent's width less 60 on each side, and reach from 60 to 180 above its bottom
// edge, so the height is 120.
struct Box {
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{1, 1};
    Vector2 offsetMin{0, 0};
    Vector2 offsetMax{0, 0};
};

// A box of fixed size anchored to a point of the parent.
Box Pinned(Vector2 anchor, float left, float bottom, float right, float top) {
    // With both anchors on one point the offsets alone set the size: the pause button's -232 to
    // -48 by -140 to -40 gives 184 by 100, whatever the parent measures.
    return {anchor, anchor, {left, bottom}, {right, top}};
}

// Adds the RectTransform itself, so it is meant to run once per object. It hands the object back
// so that creation and placing can be chained.
GameObject& Place(GameObject& object, const Box& box) {
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetAnchorMin(box.anchorMin);
    rect.SetAnchorMax(box.anchorMax);
    rect.SetOffsetMin(box.offsetMin);
    rect.SetOffsetMax(box.offsetMax);
    return object;
}

GameObject& Child(GameObject& parent, std::string name, const Box& box) {
    return Place(parent.CreateChild(std::move(name)), box);
}

Engine::Image& Fill(GameObject& object, Color color) {
    auto& image = object.AddComponent<Engine::Image>();
    image.SetColor(color);
    return image;
}

// The label gets an object of its own beneath the parent and wraps inside its box. Labels the
// controller fills later are created with empty text.
Engine::Label& Text(GameObject& parent, std::string name, const Box& box, std::string_view text, float size,
                    Color color, TextAlignment alignment) {
    GameObject& object = Child(parent, std::move(name), box);
    auto& label = object.AddComponent<Engine::Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(alignment);
    label.SetWrapping(true);
    return label;
}

// The caption is a child label, inset by 28 at the sides and 8 above and below. The controller
// changes captions through the first Label it finds under a button, so a second label added here
// could receive the text instead.
Engine::Button& MakeButton(GameObject& parent, std::string name, const Box& box, std::string_view text,
                           bool accent = false, float fontSize = 36.0f) {
    GameObject& object = Child(parent, std::move(name), box);
    Fill(object, Color{255, 255, 255, 255}); // the button's look tints it
    auto& button = object.AddComponent<Engine::Button>();
    // Normal, pressed and disabled colours, in that order. An accent button looks like a plain one
    // once disabled.
    button.SetColors(
        {accent ? AccentFace : ButtonFace, accent ? AccentPressed : ButtonPressed, ButtonDisabled});
    Text(object, "Label", Box{{0, 0}, {1, 1}, {28, 8}, {-28, -8}}, text, fontSize, Ink,
         TextAlignment::Center);
    return button;
}

// A full-screen overlay that dims the game, holding a card inside the safe area.
GameObject& OverlayCard(GameObject& canvas, std::string name, const Box& card, GameObject*& panel) {
    // Two objects come out of this: the outer panel, through the reference parameter, is what the
    // controller switches on and off, and the returned card is where the caller adds content. The
    // panel covers the whole canvas and only the card is kept to the safe area, so the dimming
    // reaches the screen's edges.
    panel = &Child(canvas, std::move(name), {});
    Fill(*panel, Overlay); // blocks taps meant for the screen beneath
    GameObject& safe = Child(*panel, "Safe", {});
    safe.AddComponent<SafeAreaFitter>();
    GameObject& body = Child(safe, "Card", card);
    Fill(body, Panel);
    panel->SetActive(false);
    return body;
}

// Makes one binding per picture name found in the folder. No picture is loaded here: the
// controller loads one when a line first needs it.
std::vector<PortraitBinding> BindPortraits(Engine::Runtime& runtime, const std::string& folder) {
    std::vector<std::string> ids;
    for (const std::string& name : runtime.Assets().List(folder)) {
        const auto dot = name.find_last_of('.');
        // Skips names without an extension and names that are nothing but one, such as ".png",
        // which would give an empty id.
        if (dot == std::string::npos || dot == 0) {
            continue;
        }
        const std::string_view extension = std::string_view(name).substr(dot);
        // The comparison is case-sensitive, so "guest.PNG" is not picked up.
        if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") {
            ids.push_back(name.substr(0, dot));
        }
    }
    // Sorting has to come first, because std::unique only drops neighbours that are equal. With
    // "guest.png" and "guest.jpg" in the folder, one "guest" remains.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<PortraitBinding> portraits;
    for (const std::string& id : ids) {
        if (!Engine::AssetLoader::IsSafeAssetName(id)) {
            continue;
        }
        PortraitBinding binding;
        binding.id = id;
        // The path carries no extension: "guest.png" becomes the folder, a slash and "guest".
        binding.spriteAsset = folder + "/" + id;
        portraits.push_back(std::move(binding));
    }
    return portraits;
}

// The buttons live beside the controller, not inside it, so a tap checks that it still exists.
void OnClick(Engine::Button& button, Engine::Ref<GameScreenController> screen,
             void (GameScreenController::*action)()) {
    button.AddClickHandler([screen, action] {
        if (screen) {
            (screen.Get()->*action)();
        }
    });
}

} // namespace

void BuildGameScene(Engine::Scene& scene, const GameSceneContent& content) {
    Engine::Runtime& runtime = scene.Engine();

    // The audio comes first, so that its channels exist when the screen renders its first node.
    GameObject& audioObject = scene.CreateObject("Audio");
    auto& audio = audioObject.AddComponent<PrototypeAudioController>();

    GameObject& canvas = Place(scene.CreateObject("GameCanvas"), {});
    // The backdrop hangs on the canvas, not on the safe area, so its colour also fills the margins
    // that the controls keep clear of.
    Fill(Child(canvas, "Backdrop", {}), Backdrop);
    GameObject& safe = Child(canvas, "Safe", {});
    safe.AddComponent<SafeAreaFitter>();

    // Top bar: night and meters on the left, pause on the right.
    GameObject& top = Child(safe, "TopBar", {{0, 1}, {1, 1}, {0, -200}, {0, 0}});
    Fill(Child(top, "Rule", {{0, 0}, {1, 0}, {48, 0}, {-48, 3}}), PanelEdge);
    // The two labels share the bar's height of 200: this one takes 100 to 176 and the stats 20 to
    // 96. Both end 260 from the right, which leaves 28 before the pause button at 232.
    Engine::Label& night =
        Text(top, "NightText", {{0, 0}, {1, 1}, {56, 100}, {-260, -24}}, "", 44, Amber, TextAlignment::Left);
    Engine::Label& stats =
        Text(top, "StatsText", {{0, 0}, {1, 0}, {56, 20}, {-260, 96}}, "", 30, Neon, TextAlignment::Left);
    Engine::Button& pause =
        MakeButton(top, "PauseButton", Pinned({1, 1}, -232, -140, -48, -40), "暂停", false, 32);

    // Portrait of the speaking guest, above the dialogue box.
    GameObject& portraitObject = Child(safe, "Portrait", {{0, 0}, {1, 1}, {140, 1090}, {-140, -220}});
    Engine::Image& portrait = portraitObject.AddComponent<Engine::Image>();
    portrait.SetPreserveAspect(true);
    // Hidden until the controller has a picture to show, so a line without a portrait leaves no
    // empty image.
    portraitObject.SetActive(false);

    // Dialogue box with its speaker plate on the top edge.
    GameObject& box = Child(safe, "DialogueBox", {{0, 0}, {1, 0}, {40, 640}, {-40, 1050}});
    Fill(box, Panel);
    Fill(Child(box, "Edge", {{0, 1}, {1, 1}, {0, -4}, {0, 0}}), Neon);
    // The plate straddles the top edge, 34 inside the box and 40 above it. The box ends at 1050,
    // so the plate reaches 1090, exactly where the portrait begins. The dialogue text starts 72
    // below the edge to clear the plate.
    GameObject& plate = Child(box, "SpeakerPlate", Pinned({0, 1}, 32, -34, 452, 40));
    Fill(plate, AccentFace);
    Engine::Label& speaker =
        Text(plate, "SpeakerText", {{0, 0}, {1, 1}, {24, 4}, {-24, -4}}, "", 29, Ink, TextAlignment::Left);
    Engine::Label& dialogue = Text(box, "DialogueText", {{0, 0}, {1, 1}, {48, 36}, {-48, -72}}, "", 36, Ink,
                                   TextAlignment::TopLeft);
    dialogue.SetLineSpacing(1.25f);
    auto& typewriter = dialogue.Object().AddComponent<TypewriterText>();

    // Choices stack top down above the continue button; the template stays hidden.
    GameObject& choices = Child(safe, "Choices", {{0, 0}, {1, 0}, {60, 210}, {-60, 620}});
    // Three rows of 116 with gaps of 18 take 384 of the area's 410.
    auto& choiceLayout = choices.AddComponent<Engine::VerticalLayout>();
    choiceLayout.SetSpacing(18);
    choiceLayout.SetChildHeight(116);
    Engine::Button& choiceTemplate =
        MakeButton(choices, "ChoiceTemplate", {{0, 1}, {1, 1}, {0, -116}, {0, 0}}, "");
    // The controller copies this button for each choice, activates the copy and removes its click
    // handlers. Hiding the template does not hide the copies.
    choiceTemplate.Object().SetActive(false);
    // The controller shows either this area or the continue button, depending on whether the line
    // offers choices.
    choices.SetActive(false);
    Engine::Button& next =
        MakeButton(safe, "ContinueButton", {{0, 0}, {1, 0}, {60, 60}, {-60, 180}}, "继续  ›", true);

    // End-of-night panel: summary, upgrade offer, continue.
    GameObject* settlementPanel = nullptr;
    GameObject& card =
        OverlayCard(canvas, "SettlementPanel", {{0, 0}, {1, 1}, {48, 96}, {-48, -140}}, settlementPanel);
    Fill(Child(card, "Edge", {{0, 1}, {1, 1}, {0, -4}, {0, 0}}), Amber);
    Engine::Label& summary =
        Text(card, "Summary", {{0, 1}, {1, 1}, {56, -820}, {-56, -56}}, "", 32, Ink, TextAlignment::TopLeft);
    summary.SetLineSpacing(1.2f);
    // Ends 860 below the card's top, 40 under the summary, and stops at 220 above the bottom,
    // clear of the continue button that ends at 176.
    GameObject& upgrades = Child(card, "Upgrades", {{0, 0}, {1, 1}, {48, 220}, {-48, -860}});
    auto& upgradeLayout = upgrades.AddComponent<Engine::VerticalLayout>();
    upgradeLayout.SetSpacing(20);
    upgradeLayout.SetChildHeight(150);
    Engine::Button& upgradeTemplate =
        MakeButton(upgrades, "UpgradeTemplate", {{0, 1}, {1, 1}, {0, -150}, {0, 0}}, "", false, 34);
    upgradeTemplate.Object().SetActive(false);
    // The caption asks for a pick first: the controller disables this button when the settlement
    // opens, and enables it with a new caption once the upgrade step is done.
    Engine::Button& settlementNext =
        MakeButton(card, "ContinueButton", {{0, 0}, {1, 0}, {48, 56}, {-48, 176}}, "请先选择一项设备", true);

    // Pause panel: a card of 840 by 660 in the middle of the screen. Its three buttons are 120
    // high with gaps of 30, and 60 stays free below the last.
    GameObject* pausePanel = nullptr;
    GameObject& pauseCard =
        OverlayCard(canvas, "PausePanel", Pinned({0.5f, 0.5f}, -420, -330, 420, 330), pausePanel);
    Text(pauseCard, "Title", {{0, 1}, {1, 1}, {40, -150}, {-40, -40}}, "暂停", 48, Amber,
         TextAlignment::Center);
    Engine::Button& resume =
        MakeButton(pauseCard, "ResumeButton", {{0, 1}, {1, 1}, {60, -300}, {-60, -180}}, "继续值班", true);
    Engine::Button& menu =
        MakeButton(pauseCard, "MenuButton", {{0, 1}, {1, 1}, {60, -450}, {-60, -330}}, "返回主菜单");
    Engine::Button& quit =
        MakeButton(pauseCard, "QuitButton", {{0, 1}, {1, 1}, {60, -600}, {-60, -480}}, "退出游戏");

    // Quit confirmation, opened from the pause panel, which closes as this one appears. Each
    // button takes half the card, and the inner offsets of 16 leave a gap of 32 between them.
    GameObject* quitPanel = nullptr;
    GameObject& quitCard =
        OverlayCard(canvas, "QuitConfirmationPanel", Pinned({0.5f, 0.5f}, -420, -250, 420, 250), quitPanel);
    Text(quitCard, "Question", {{0, 1}, {1, 1}, {48, -230}, {-48, -48}}, "确定退出游戏吗？\n进度已自动保存。",
         38, Ink, TextAlignment::Center);
    Engine::Button& confirmQuit =
        MakeButton(quitCard, "ConfirmButton", {{0, 0}, {0.5f, 0}, {48, 56}, {-16, 176}}, "退出");
    Engine::Button& cancelQuit =
        MakeButton(quitCard, "CancelButton", {{0.5f, 0}, {1, 0}, {16, 56}, {-48, 176}}, "取消", true);

    // The controller comes last, so that every widget it drives is awake before it renders.
    GameObject& controllerObject = scene.CreateObject(GameScenePaths::Controller);
    // The controller's Awake opens the night and renders its first line, so it must not run before
    // the fields below are filled.
    auto& screen = controllerObject.AddComponent<GameScreenController>();
    for (const std::string& path : content.nightAssets) {
        // Position is meaning here: night n is entry n - 1, so night 3 is entry 2. Leaving an
        // entry out would shift every later night, whereas the controller reports a null entry as
        // a night that is not bound.
        screen.narrativeNights.push_back(runtime.Assets().LoadText(path));
    }
    screen.portraits = BindPortraits(runtime, content.portraitFolder);
    // Parts this scene does not build, such as the toast, the stage and the history panel, are not
    // bound here. The controller tests for them before use, and a new field needs the same care.
    screen.dialogueText = dialogue;
    screen.speakerText = speaker;
    screen.statsText = stats;
    screen.nightText = night;
    screen.continueButton = next;
    screen.typewriter = typewriter;
    screen.characterImage = portrait;
    screen.prototypeAudio = audio;
    screen.choicesRoot = choices;
    screen.choiceButtonTemplate = choiceTemplate;
    screen.settlementPanel = settlementPanel;
    screen.settlementSummary = summary;
    screen.upgradeRoot = upgrades;
    screen.upgradeButtonTemplate = upgradeTemplate;
    screen.settlementContinueButton = settlementNext;
    screen.pausePanel = pausePanel;
    screen.quitConfirmationPanel = quitPanel;
    // Without a save service the controller would start from a fresh state and its checkpoints
    // would write nothing.
    screen.saveService = std::make_shared<Systems::SaveService>(runtime.Storage());

    // Only the fixed buttons are wired here. Choice and upgrade buttons get their handlers from
    // the controller when it creates them.
    OnClick(next, screen, &GameScreenController::Advance);
    OnClick(settlementNext, screen, &GameScreenController::CompleteSettlement);
    OnClick(pause, screen, &GameScreenController::TogglePause);
    OnClick(resume, screen, &GameScreenController::ResumeGame);
    OnClick(menu, screen, &GameScreenController::ReturnToMenu);
    OnClick(quit, screen, &GameScreenController::ShowQuitConfirmation);
    OnClick(confirmQuit, screen, &GameScreenController::QuitGame);
    OnClick(cancelQuit, screen, &GameScreenController::CancelQuit);
}

// The builder owns the content, so the caller's copy need not outlive this call. It only reads it,
// because the scene is loaded again for the next night and has to find the same lists.
void RegisterGameScene(Engine::Runtime& runtime, GameSceneContent content) {
    runtime.RegisterScene(
        std::string(Core::SceneNames::Game),
        [content = std::move(content)](Engine::Scene& scene) { BuildGameScene(scene, content); });
}

} // namespace Quietwick::UI
