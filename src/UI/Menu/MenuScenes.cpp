/*
 * Builds two scenes in code: a plain backdrop with one line of text, and the main menu with its
 * key art, header, button column and panels. BuildMainMenuScene adds the controller first, makes
 * one Ref to it and passes that to the helpers here that make buttons, which tie each click to a
 * controller method. The helpers return what they made and the scene builder stores it in the
 * controller's bindings, so the controller is complete only when that function ends. Creation
 * order is also drawing order, and the settings panel must exist before the save-transfer rows are
 * added to it.
 */
#include "UI/Menu/MenuScenes.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "Launch/SceneNames.h"
#include "UI/Menu/KeyArt.h"
#include "UI/Menu/MainMenuController.h"
#include "UI/SafeAreaFitter.h"
#include "UI/SaveTransferRows.h"
#include "UI/SettingsPanel.h"
#include "UI/SoundscapeController.h"
#include "UI/StoryMigrationsAsset.h"
#include "UI/Theme.h"

#include <functional>
#include <memory>
#include <string>

namespace Quietwick::UI {

namespace {

using Engine::GameObject;
using Engine::TextAlignment;
using Theme::ButtonStyle;
using Theme::Palette::Fluorescent;
using Theme::Palette::Night;
using Theme::Palette::SurfaceEdge;
using Theme::Palette::TextDim;
using Theme::Space::Margin;
using Theme::Space::TapHeight;
namespace Type = Theme::Type;

using MenuAction = void (MainMenuController::*)();

// The action is a pointer to a controller method without parameters, so one that needs an
// argument, such as SelectChapter with its night, cannot be passed here. The button is returned
// for callers that place or bind it.
Engine::Button& MenuButton(GameObject& parent, std::string name, std::string_view text, ButtonStyle style,
                           Engine::Ref<MainMenuController> menu, MenuAction action) {
    Engine::Button& button = Theme::MakeButton(parent, std::move(name), text, style);
    Theme::OnClick(button, menu, action);
    return button;
}

// The button at the bottom of a card.
Engine::Button& CardButton(GameObject& card, std::string name, std::string_view text, ButtonStyle style,
                           Engine::Ref<MainMenuController> menu, MenuAction action) {
    Engine::Button& button = MenuButton(card, std::move(name), text, style, menu, action);
    // The band starts CardPadding above the card's bottom edge and is TapHeight high. CardBody
    // keeps CardButtonBand free for it, so the two have to change together or the content runs
    // under the button.
    Theme::BottomBand(button.Object(), Theme::Space::CardPadding, TapHeight, Theme::Space::CardPadding);
    return button;
}

// What lies between a card's title and its bottom button.
void CardBody(GameObject& object, float extraTop = 0) {
    // extraTop lowers only the upper edge, to make room for a fixed row under the title; the lower
    // edge stays clear of the bottom button.
    Theme::Fill(object, Theme::Space::CardPadding, Theme::CardContentTop + extraTop,
                Theme::Space::CardPadding, Theme::CardButtonBand);
}

// Measured from the header's top, the brand takes 48 to 108, the title 120 to 290 and the tagline
// 310 to 380, so none overlap. The rule hangs from the bottom instead: at 30 to 33 in a band 470
// high it lies 437 to 440 from the top, and it moves if that height changes.
void BuildHeader(GameObject& safeArea) {
    GameObject& header = safeArea.CreateChild("Header");
    Theme::TopBand(header, 96, 470);
    GameObject& sign = Theme::Panel(header, "Sign", Theme::Palette::Sign, 4);
    // Both anchors are the same point, the top centre, so the offsets alone give the size: 320
    // wide and 12 high.
    Theme::Place(sign, {0.5f, 1}, {0.5f, 1}, {-160, -12}, {160, 0});
    Engine::Label& brand = Theme::Text(header, "Brand", "QUIETWICK  ·  24H", Type::Caption, Fluorescent);
    Theme::TopBand(brand.Object(), 48, 60);
    Engine::Label& title = Theme::Text(header, "Title", "夜班便利店", Type::Display, Theme::Palette::Text);
    Theme::TopBand(title.Object(), 120, 170);
    Engine::Label& tagline =
        Theme::Text(header, "Tagline", "十七路末班车开走以后，店里的灯还亮着。", Type::Body, TextDim);
    Theme::TopBand(tagline.Object(), 310, 70, Margin);
    GameObject& rule = Theme::Panel(header, "Rule", SurfaceEdge);
    Theme::Place(rule, {0.5f, 0}, {0.5f, 0}, {-240, 30}, {240, 33});
}

// What the menu's buttons builder made that the controller acts on.
struct MenuButtonsView {
    Engine::Ref<Engine::Button> continueButton;
    Engine::Ref<Engine::Button> newGameButton;
    Engine::Ref<Engine::Button> chapterButton;
    Engine::Ref<Engine::Label> notice;
};

MenuButtonsView BuildMenuButtons(GameObject& safeArea, Engine::Ref<MainMenuController> menu) {
    // Six rows from the bottom, in the thumb's reach; the header keeps the top.
    constexpr float Spacing = 24;
    // Height of the lowest button above the safe area's bottom. The footer text ends at 40 + 60 =
    // 100, which leaves 40 between them.
    constexpr float Footer = 140;
    GameObject& list = safeArea.CreateChild("Menu");
    // The height is that of six buttons and the five gaps between them, 6 * TapHeight + 120. A
    // seventh button needs 7 and 6 here and in the notice's two offsets below, or the column
    // outgrows its box and the notice lands on it.
    Theme::Place(list, {0.5f, 0}, {0.5f, 0}, {-400, Footer}, {400, Footer + 6 * TapHeight + 5 * Spacing});
    auto& layout = list.AddComponent<Engine::VerticalLayout>();
    layout.SetSpacing(Spacing);
    layout.SetChildHeight(TapHeight);

    auto& continueButton = MenuButton(list, "ContinueButton", "继续游戏", ButtonStyle::Primary, menu,
                                      &MainMenuController::ContinueGame);
    auto& newGame = MenuButton(list, "NewGameButton", "新的夜班", ButtonStyle::Secondary, menu,
                               &MainMenuController::RequestNewGame);
    auto& chapter = MenuButton(list, "ChapterButton", "章节选择（通关后）", ButtonStyle::Secondary, menu,
                               &MainMenuController::OpenChapterSelection);
    // The last three buttons are not handed back: their click action is all they need, since the
    // controller has no binding for them.
    MenuButton(list, "ArchiveButton", "顾客档案", ButtonStyle::Secondary, menu,
               &MainMenuController::OpenArchive);
    MenuButton(list, "SettingsButton", "设置", ButtonStyle::Secondary, menu,
               &MainMenuController::OpenSettings);
    MenuButton(list, "PolicyButton", "隐私与政策", ButtonStyle::Secondary, menu,
               &MainMenuController::OpenPolicies);

    Engine::Label& footer =
        Theme::Text(safeArea, "Footer", "夜班 23:00 — 07:00　　请勿在店内逗留过久", Type::Caption, TextDim);
    Theme::BottomBand(footer.Object(), 40, 60, Margin);
    // A line above the menu when the save needs the player's attention.
    Engine::Label& notice = Theme::Text(safeArea, "NoticeText", "", Type::Caption, Theme::Palette::Sign);
    // As wide as the buttons it speaks of.
    Theme::Place(notice.Object(), {0.5f, 0}, {0.5f, 0},
                 {-400, Footer + 6 * TapHeight + 5 * Spacing + Theme::Space::Medium},
                 {400, Footer + 6 * TapHeight + 5 * Spacing + Theme::Space::Medium + 100});
    notice.Object().SetActive(false);
    // The fields are filled by position, and the first three share a type, so swapping two of them
    // would still compile and bind the wrong button.
    return {continueButton, newGame, chapter, notice};
}

// Each panel builder returns the overlay it shows and hides.
GameObject& BuildTutorialPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu) {
    GameObject& card = Theme::Overlay(canvas, "TutorialPanel", "上岗须知");
    GameObject& view = card.CreateChild("BodyView");
    CardBody(view);
    Engine::Label& body = Theme::ScrolledText(view, "Scroll", TutorialText);
    // "Scroll" names the scrolling view, so the label inside it is renamed to be found as
    // BodyView/Scroll/Body.
    body.Object().SetName("Body");
    CardButton(card, "DismissButton", "开始值班", ButtonStyle::Primary, menu,
               &MainMenuController::DismissTutorial);
    // The controller must switch the whole overlay; hiding just the card would leave the rest of
    // it on screen.
    return Theme::OverlayOf(card);
}

GameObject& BuildPolicyPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu) {
    GameObject& card = Theme::Overlay(canvas, "PolicyPanel", "隐私与政策");
    GameObject& view = card.CreateChild("BodyView");
    CardBody(view);
    Engine::Label& body = Theme::ScrolledText(view, "Scroll", PolicyText);
    body.Object().SetName("Body");
    CardButton(card, "CloseButton", "返回", ButtonStyle::Secondary, menu, &MainMenuController::ClosePolicies);
    return Theme::OverlayOf(card);
}

GameObject& BuildNewGameConfirmation(GameObject& canvas, Engine::Ref<MainMenuController> menu) {
    GameObject& card = Theme::Dialog(canvas, "NewGameConfirmationPanel", "开始新的夜班？", 620);
    Engine::Label& question = Theme::Text(card, "Question", NewGameWarningText, Type::Body,
                                          Theme::Palette::Text, TextAlignment::TopLeft);
    Theme::Fill(question.Object(), Theme::Space::CardPadding, Theme::CardContentTop,
                Theme::Space::CardPadding, Theme::CardButtonBand);
    question.SetLineSpacing(1.3f);
    auto& confirm = MenuButton(card, "ConfirmButton", "重新开始", ButtonStyle::Secondary, menu,
                               &MainMenuController::ConfirmNewGame);
    // Confirm takes the left half of the card and Cancel the right. Each stops Small short of the
    // middle, so the gap between them is twice Small.
    Theme::Place(confirm.Object(), {0, 0}, {0.5f, 0}, {Theme::Space::CardPadding, Theme::Space::CardPadding},
                 {-Theme::Space::Small, Theme::Space::CardPadding + TapHeight});
    auto& cancel = MenuButton(card, "CancelButton", "取消", ButtonStyle::Primary, menu,
                              &MainMenuController::CancelNewGame);
    Theme::Place(cancel.Object(), {0.5f, 0}, {1, 0}, {Theme::Space::Small, Theme::Space::CardPadding},
                 {-Theme::Space::CardPadding, Theme::Space::CardPadding + TapHeight});
    return Theme::OverlayOf(card);
}

GameObject& Canvas(Engine::Scene& scene, std::string name) {
    GameObject& canvas = scene.CreateObject(std::move(name));
    Theme::Fill(canvas);
    canvas.AddComponent<Engine::Image>().SetColor(Night);
    return canvas;
}

} // namespace

// There is no button or controller in this scene, so nothing in it leads on to the next one. The
// text sits in a full-width band 80 high, centred on the screen's middle.
void BuildBootstrapScene(Engine::Scene& scene) {
    GameObject& canvas = Canvas(scene, "BootstrapCanvas");
    Engine::Label& label = Theme::Text(canvas, "Opening", "正在开店……", Type::Body, TextDim);
    Theme::Place(label.Object(), {0, 0.5f}, {1, 0.5f}, {0, -40}, {0, 40});
}

void BuildMainMenuScene(Engine::Scene& scene) {
    // The title theme; on the web it starts once the sound has come, after the first frame.
    auto& soundscape = scene.CreateObject("Audio").AddComponent<SoundscapeController>();
    soundscape.playTitle = true;
    GameObject& canvas = Canvas(scene, "MainMenuCanvas");
    // The bindings are still empty when AddComponent returns and are filled step by step below, so
    // nothing may rely on them before this function has finished.
    auto& menu = canvas.AddComponent<MainMenuController>();
    menu.saveService = std::make_shared<Systems::SaveService>(scene.Engine().Storage());
    // The archive and chapter selection read the save in the ids of the shipped nights.
    menu.saveService->SetStoryMigrations(LoadStoryMigrations(scene.Engine(), StoryMigrationsAsset));
    const Engine::Ref<MainMenuController> ref(menu);
    // Comes before SafeArea is created, so the art lies behind the header and buttons.
    BuildKeyArt(canvas);

    GameObject& safeArea = canvas.CreateChild("SafeArea");
    Theme::Fill(safeArea);
    safeArea.AddComponent<SafeAreaFitter>();

    BuildHeader(safeArea);
    const MenuButtonsView buttons = BuildMenuButtons(safeArea, ref);
    menu.continueButton = buttons.continueButton;
    menu.newGameButton = buttons.newGameButton;
    menu.chapterButton = buttons.chapterButton;
    menu.noticeText = buttons.notice;
    // Panels come last so that they are drawn over the menu; the back key closes the one
    // drawn last first.
    menu.chapters = BuildChapterPanel(canvas);
    menu.settings = BuildSettingsPanel(canvas, "SafeArea");
    menu.policyPanel = BuildPolicyPanel(canvas, ref);
    ArchivePanel& archive = BuildArchivePanel(canvas);
    archive.soundscape = soundscape;
    menu.archive = archive;
    menu.tutorialPanel = BuildTutorialPanel(canvas, ref);
    menu.newGameConfirmationPanel = BuildNewGameConfirmation(canvas, ref);
    // The rows are added to the settings panel, so menu.settings has to be bound by now. A null
    // result means there are no rows, and saveTransfer stays empty.
    if (SaveTransferRows* transfer = BuildSaveTransferRows(*menu.settings, canvas)) {
        menu.saveTransfer = *transfer;
        // The handler can run after this function has returned, so it keeps its own copy of ref,
        // and it does nothing when that handle is empty.
        transfer->imported = [ref](const std::string& line) {
            if (ref) {
                ref->ImportFinished(line);
            }
        };
    }
}

// Hands over the builders' addresses rather than calling them; another scene needs a function with
// the same signature and a name of its own.
void RegisterMenuScenes(Engine::Runtime& runtime) {
    runtime.RegisterScene(std::string(Launch::SceneNames::Bootstrap), &BuildBootstrapScene);
    runtime.RegisterScene(std::string(Launch::SceneNames::MainMenu), &BuildMainMenuScene);
}

} // namespace Quietwick::UI
