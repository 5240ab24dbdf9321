#include "UI/MenuScenes.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Slider.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsData.h"
#include "UI/MainMenuController.h"
#include "UI/SafeAreaFitter.h"

#include <functional>
#include <memory>
#include <string>

namespace Quietwick::UI {

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::TextAlignment;
using Engine::Vector2;

// The night shift: a dark street outside, fluorescent light inside, the amber of the sign.
namespace Palette {
constexpr Color Night{11, 17, 28, 255};
constexpr Color Shade{5, 8, 14, 214};
constexpr Color Card{21, 31, 48, 255};
constexpr Color CardEdge{38, 52, 74, 255};
constexpr Color Sign{233, 169, 59, 255};
constexpr Color SignPressed{196, 136, 40, 255};
constexpr Color Fluorescent{127, 224, 200, 255};
constexpr Color Ink{22, 18, 10, 255};
constexpr Color Text{232, 236, 241, 255};
constexpr Color Dim{153, 164, 174, 255};
constexpr Color Faint{92, 107, 122, 255};
constexpr Color Button{30, 44, 66, 255};
constexpr Color ButtonPressed{46, 66, 99, 255};
constexpr Color ButtonDisabled{20, 28, 41, 255};
} // namespace Palette

// Anchors and offsets in reference pixels, y pointing up.
Engine::RectTransform& Place(GameObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                             Vector2 offsetMax) {
    auto* rect = object.GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        rect = &object.AddComponent<Engine::RectTransform>();
    }
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetOffsetMin(offsetMin);
    rect->SetOffsetMax(offsetMax);
    return *rect;
}

void Fill(GameObject& object, float left = 0, float top = 0, float right = 0, float bottom = 0) {
    Place(object, {0, 0}, {1, 1}, {left, bottom}, {-right, -top});
}

// A band across the parent, `top` pixels below its top edge.
void TopBand(GameObject& object, float top, float height, float side = 0) {
    Place(object, {0, 1}, {1, 1}, {side, -top - height}, {-side, -top});
}

// A band across the parent, `bottom` pixels above its bottom edge.
void BottomBand(GameObject& object, float bottom, float height, float side = 0) {
    Place(object, {0, 0}, {1, 0}, {side, bottom}, {-side, bottom + height});
}

// Only the height matters inside a vertical layout; the width fills the layout.
void Row(GameObject& object, float height) {
    Place(object, {0, 1}, {1, 1}, {0, -height}, {0, 0});
}

GameObject& Panel(GameObject& parent, std::string name, Color color) {
    GameObject& object = parent.CreateChild(std::move(name));
    Fill(object);
    object.AddComponent<Engine::Image>().SetColor(color);
    return object;
}

Engine::Label& Text(GameObject& parent, std::string name, std::string_view text, float size, Color color,
                    TextAlignment alignment = TextAlignment::Center) {
    GameObject& object = parent.CreateChild(std::move(name));
    Fill(object);
    auto& label = object.AddComponent<Engine::Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(alignment);
    label.SetWrapping(true);
    return label;
}

// Dims a button's label while the button is not interactable, so a locked entry reads as
// locked and not only as a darker box.
class ButtonLabelTint : public Engine::ComponentOf<ButtonLabelTint> {
public:
    explicit ButtonLabelTint(Color enabled) : _enabled(enabled) {}

protected:
    void Update() override {
        const auto* button = GetComponent<Engine::Button>();
        auto* label = Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes);
        if (button != nullptr && label != nullptr) {
            label->SetColor(button->Interactable() ? _enabled : Palette::Faint);
        }
    }

private:
    Color _enabled;
};

enum class ButtonStyle { Primary, Secondary };

Engine::Button& MakeButton(GameObject& parent, std::string name, std::string_view text, ButtonStyle style,
                           float fontSize = 44) {
    GameObject& object = parent.CreateChild(std::move(name));
    Row(object, 120);
    object.AddComponent<Engine::Image>();
    auto& button = object.AddComponent<Engine::Button>();
    if (style == ButtonStyle::Primary) {
        button.SetColors({Palette::Sign, Palette::SignPressed, Palette::ButtonDisabled});
    } else {
        button.SetColors({Palette::Button, Palette::ButtonPressed, Palette::ButtonDisabled});
    }
    const Color ink = style == ButtonStyle::Primary ? Palette::Ink : Palette::Text;
    Text(object, "Label", text, fontSize, ink);
    object.AddComponent<ButtonLabelTint>(ink);
    return button;
}

void OnClick(Engine::Button& button, Engine::Ref<MainMenuController> menu,
             void (MainMenuController::*action)()) {
    button.AddClickHandler([menu, action] {
        if (menu) {
            (menu.Get()->*action)();
        }
    });
}

// A dimmed full-screen overlay with a card inside the safe area; returns the card. The
// overlay itself is the panel that is shown and hidden.
GameObject& Overlay(GameObject& canvas, std::string name, std::string_view title, float cardTop = 120,
                    float cardBottom = 120) {
    GameObject& panel = Panel(canvas, std::move(name), Palette::Shade);
    GameObject& safeArea = panel.CreateChild("SafeArea");
    Fill(safeArea);
    safeArea.AddComponent<SafeAreaFitter>();
    GameObject& edge = Panel(safeArea, "Edge", Palette::CardEdge);
    Fill(edge, 44, cardTop - 4, 44, cardBottom - 4);
    GameObject& card = Panel(safeArea, "Card", Palette::Card);
    Fill(card, 48, cardTop, 48, cardBottom);
    GameObject& accent = Panel(card, "Accent", Palette::Sign);
    TopBand(accent, 0, 8);
    Engine::Label& heading = Text(card, "Title", title, 60, Palette::Text);
    TopBand(heading.Object(), 48, 90, 56);
    return card;
}

GameObject& PanelOf(GameObject& card) {
    return *card.Parent()->Parent();
}

Engine::Slider& VolumeRow(GameObject& parent, std::string name, std::string_view caption, float top,
                          Engine::Ref<MainMenuController> menu, void (MainMenuController::*setter)(float)) {
    Engine::Label& label = Text(parent, name + "Label", caption, 40, Palette::Dim, TextAlignment::Left);
    TopBand(label.Object(), top, 60, 64);
    GameObject& object = parent.CreateChild(std::move(name));
    TopBand(object, top + 70, 72, 64);
    auto& slider = object.AddComponent<Engine::Slider>();
    slider.SetRange(Systems::GameSettingsData::MinVolume, Systems::GameSettingsData::MaxVolume);
    slider.AddValueChangedHandler([menu, setter](float value) {
        if (menu) {
            (menu.Get()->*setter)(value);
        }
    });
    return slider;
}

void BuildHeader(GameObject& safeArea) {
    GameObject& header = safeArea.CreateChild("Header");
    TopBand(header, 150, 520);
    GameObject& sign = Panel(header, "Sign", Palette::Sign);
    Place(sign, {0.5f, 1}, {0.5f, 1}, {-160, -12}, {160, 0});
    Engine::Label& brand = Text(header, "Brand", "QUIETWICK  ·  24H", 36, Palette::Fluorescent);
    TopBand(brand.Object(), 60, 60);
    Engine::Label& title = Text(header, "Title", "夜班便利店", 132, Palette::Text);
    TopBand(title.Object(), 140, 170);
    Engine::Label& tagline =
        Text(header, "Tagline", "十七路末班车开走以后，店里的灯还亮着。", 40, Palette::Dim);
    TopBand(tagline.Object(), 330, 70, 60);
    GameObject& rule = Panel(header, "Rule", Palette::CardEdge);
    Place(rule, {0.5f, 0}, {0.5f, 0}, {-240, 40}, {240, 44});
}

void BuildMenuButtons(GameObject& safeArea, Engine::Ref<MainMenuController> menu,
                      MainMenuController& bindings) {
    GameObject& list = safeArea.CreateChild("Menu");
    Place(list, {0.5f, 0}, {0.5f, 0}, {-390, 230}, {390, 1130});
    auto& layout = list.AddComponent<Engine::VerticalLayout>();
    layout.SetSpacing(28);
    layout.SetChildHeight(124);

    auto& continueButton = MakeButton(list, "ContinueButton", "继续游戏", ButtonStyle::Primary, 48);
    OnClick(continueButton, menu, &MainMenuController::ContinueGame);
    auto& newGame = MakeButton(list, "NewGameButton", "新的夜班", ButtonStyle::Secondary);
    OnClick(newGame, menu, &MainMenuController::StartNewGame);
    auto& chapter = MakeButton(list, "ChapterButton", "章节选择（通关后）", ButtonStyle::Secondary);
    OnClick(chapter, menu, &MainMenuController::OpenChapterSelection);
    auto& archive = MakeButton(list, "ArchiveButton", "顾客档案", ButtonStyle::Secondary);
    OnClick(archive, menu, &MainMenuController::OpenArchive);
    auto& settings = MakeButton(list, "SettingsButton", "设置", ButtonStyle::Secondary);
    OnClick(settings, menu, &MainMenuController::OpenSettings);
    auto& policy = MakeButton(list, "PolicyButton", "隐私与政策", ButtonStyle::Secondary);
    OnClick(policy, menu, &MainMenuController::OpenPolicies);

    bindings.continueButton = continueButton;
    bindings.chapterButton = chapter;

    Engine::Label& footer =
        Text(safeArea, "Footer", "夜班 23:00 — 07:00　　请勿在店内逗留过久", 30, Palette::Faint);
    BottomBand(footer.Object(), 80, 60);
}

void BuildTutorialPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                        MainMenuController& bindings) {
    GameObject& card = Overlay(canvas, "TutorialPanel", "上岗须知", 130, 130);
    Engine::Label& body = Text(card, "Body", TutorialText, 37, Palette::Text, TextAlignment::TopLeft);
    Fill(body.Object(), 64, 170, 64, 230);
    body.SetLineSpacing(1.3f);
    auto& dismiss = MakeButton(card, "DismissButton", "开始值班", ButtonStyle::Primary);
    BottomBand(dismiss.Object(), 56, 124, 64);
    OnClick(dismiss, menu, &MainMenuController::DismissTutorial);
    bindings.tutorialPanel = PanelOf(card);
}

void BuildChapterPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                       MainMenuController& bindings) {
    GameObject& card = Overlay(canvas, "ChapterPanel", "章节选择", 220, 220);
    Engine::Label& note =
        Text(card, "Note", "重读任意一夜。获得的线索与关系会保留，不重复发放结算奖励。", 32, Palette::Dim);
    TopBand(note.Object(), 150, 100, 64);
    GameObject& list = card.CreateChild("List");
    Fill(list, 64, 280, 64, 220);
    auto& layout = list.AddComponent<Engine::VerticalLayout>();
    layout.SetSpacing(24);
    layout.SetChildHeight(120);

    auto& chapterTemplate = MakeButton(card, "ChapterButtonTemplate", "", ButtonStyle::Secondary, 40);
    chapterTemplate.Object().SetActive(false);

    auto& close = MakeButton(card, "CloseButton", "返回", ButtonStyle::Secondary);
    BottomBand(close.Object(), 56, 120, 64);
    OnClick(close, menu, &MainMenuController::CloseChapterSelection);

    bindings.chapterPanel = PanelOf(card);
    bindings.chapterRoot = list;
    bindings.chapterButtonTemplate = chapterTemplate;
}

void BuildSettingsPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                        MainMenuController& bindings) {
    GameObject& card = Overlay(canvas, "SettingsPanel", "设置", 160, 160);
    bindings.masterVolumeSlider =
        VolumeRow(card, "MasterVolumeSlider", "主音量", 180, menu, &MainMenuController::SetMasterVolume);
    bindings.ambienceVolumeSlider = VolumeRow(card, "AmbienceVolumeSlider", "环境音量", 360, menu,
                                              &MainMenuController::SetAmbienceVolume);
    bindings.effectsVolumeSlider = VolumeRow(card, "EffectsVolumeSlider", "音效与语音", 540, menu,
                                             &MainMenuController::SetEffectsVolume);

    struct Toggle {
        const char* name;
        void (MainMenuController::*action)();
        Engine::Ref<Engine::Label> MainMenuController::*label;
    };
    const Toggle toggles[] = {
        {"TextSpeedButton", &MainMenuController::CycleTextSpeed, &MainMenuController::textSpeedLabel},
        {"VibrationButton", &MainMenuController::ToggleVibration, &MainMenuController::vibrationLabel},
        {"LargeTextButton", &MainMenuController::ToggleLargeText, &MainMenuController::largeTextLabel},
    };
    float top = 760;
    for (const Toggle& toggle : toggles) {
        auto& button = MakeButton(card, toggle.name, "", ButtonStyle::Secondary, 42);
        TopBand(button.Object(), top, 116, 64);
        OnClick(button, menu, toggle.action);
        bindings.*toggle.label =
            button.Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes);
        top += 140;
    }

    auto& close = MakeButton(card, "CloseButton", "完成", ButtonStyle::Primary);
    BottomBand(close.Object(), 56, 124, 64);
    OnClick(close, menu, &MainMenuController::CloseSettings);
    bindings.settingsPanel = PanelOf(card);
}

void BuildPolicyPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                      MainMenuController& bindings) {
    GameObject& card = Overlay(canvas, "PolicyPanel", "隐私与政策", 260, 260);
    Engine::Label& body = Text(card, "Body", PolicyText, 38, Palette::Text, TextAlignment::TopLeft);
    Fill(body.Object(), 64, 170, 64, 220);
    body.SetLineSpacing(1.35f);
    auto& close = MakeButton(card, "CloseButton", "返回", ButtonStyle::Secondary);
    BottomBand(close.Object(), 56, 120, 64);
    OnClick(close, menu, &MainMenuController::ClosePolicies);
    bindings.policyPanel = PanelOf(card);
}

void BuildArchivePanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                       MainMenuController& bindings) {
    GameObject& card = Overlay(canvas, "ArchivePanel", "顾客档案", 100, 100);
    struct Tab {
        const char* name;
        const char* caption;
        void (MainMenuController::*action)();
    };
    const Tab tabs[] = {
        {"GuestsTab", "顾客", &MainMenuController::ShowArchiveGuests},
        {"CluesTab", "线索", &MainMenuController::ShowArchiveClues},
        {"EndingsTab", "结局", &MainMenuController::ShowArchiveEndings},
    };
    constexpr float TabWidth = 1.0f / 3.0f;
    for (int i = 0; i < 3; ++i) {
        auto& tab = MakeButton(card, tabs[i].name, tabs[i].caption, ButtonStyle::Secondary, 40);
        const float left = TabWidth * static_cast<float>(i);
        Place(tab.Object(), {left, 1}, {left + TabWidth, 1}, {i == 0 ? 56.0f : 10.0f, -268},
              {i == 2 ? -56.0f : -10.0f, -168});
        OnClick(tab, menu, tabs[i].action);
    }
    Engine::Label& content = Text(card, "Content", "", 36, Palette::Text, TextAlignment::TopLeft);
    content.SetRichText(false); // clue ids come from story files
    Fill(content.Object(), 64, 310, 64, 210);
    content.SetLineSpacing(1.3f);
    auto& close = MakeButton(card, "CloseButton", "返回", ButtonStyle::Secondary);
    BottomBand(close.Object(), 56, 120, 64);
    OnClick(close, menu, &MainMenuController::CloseArchive);
    bindings.archivePanel = PanelOf(card);
    bindings.archiveContent = content;
}

GameObject& Canvas(Engine::Scene& scene, std::string name) {
    GameObject& canvas = scene.CreateObject(std::move(name));
    Fill(canvas);
    canvas.AddComponent<Engine::Image>().SetColor(Palette::Night);
    return canvas;
}

} // namespace

void BuildBootstrapScene(Engine::Scene& scene) {
    GameObject& canvas = Canvas(scene, "BootstrapCanvas");
    Engine::Label& label = Text(canvas, "Opening", "正在开店……", 40, Palette::Dim);
    Place(label.Object(), {0, 0.5f}, {1, 0.5f}, {0, -40}, {0, 40});
}

void BuildMainMenuScene(Engine::Scene& scene) {
    GameObject& canvas = Canvas(scene, "MainMenuCanvas");
    auto& menu = canvas.AddComponent<MainMenuController>();
    menu.saveService = std::make_shared<Systems::SaveService>(scene.Engine().Storage());
    const Engine::Ref<MainMenuController> ref(menu);

    GameObject& safeArea = canvas.CreateChild("SafeArea");
    Fill(safeArea);
    safeArea.AddComponent<SafeAreaFitter>();

    BuildHeader(safeArea);
    BuildMenuButtons(safeArea, ref, menu);
    // Panels come last so that they are drawn over the menu.
    BuildChapterPanel(canvas, ref, menu);
    BuildSettingsPanel(canvas, ref, menu);
    BuildPolicyPanel(canvas, ref, menu);
    BuildArchivePanel(canvas, ref, menu);
    BuildTutorialPanel(canvas, ref, menu);
}

void RegisterMenuScenes(Engine::Runtime& runtime) {
    runtime.RegisterScene(std::string(Core::SceneNames::Bootstrap), &BuildBootstrapScene);
    runtime.RegisterScene(std::string(Core::SceneNames::MainMenu), &BuildMainMenuScene);
}

} // namespace Quietwick::UI
