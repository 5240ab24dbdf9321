/*
 * Lays out the opening backdrop and the main menu, and connects the menu's widgets to its
 * controller. The panel and button helpers get the same controller twice: as a Ref, which the
 * click actions keep, and as a plain reference called bindings, through which they store the
 * widgets they create. BuildMainMenuScene creates the controller, gives it sound and save access,
 * then runs the helpers from back to front, because later objects are drawn over earlier ones. The
 * save-transfer rows come last, since they extend the settings panel and report a finished import
 * back to the controller.
 */
#include "UI/MenuScenes.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "Launch/SceneNames.h"
#include "UI/KeyArt.h"
#include "UI/MainMenuController.h"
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

// Shared by the menu column and the panels. Clicks go to the controller through the Ref and the
// method pointer, so the button holds no logic of its own. Placing it is left to the caller, or to
// the layout when the parent has one.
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
    // Same inset at the sides and below, so the button keeps CardPadding from three edges of the
    // card. Its top is at CardPadding + TapHeight, which has to stay within the CardButtonBand
    // that CardBody leaves free.
    Theme::BottomBand(button.Object(), Theme::Space::CardPadding, TapHeight, Theme::Space::CardPadding);
    return button;
}

// What lies between a card's title and its bottom button.
void CardBody(GameObject& object, float extraTop = 0) {
    // The default of 0 starts the content right at CardContentTop. The chapter list passes 130 to
    // clear its note, and the archive page passes the height of its tabs plus a gap.
    Theme::Fill(object, Theme::Space::CardPadding, Theme::CardContentTop + extraTop,
                Theme::Space::CardPadding, Theme::CardButtonBand);
}

// The parts are placed by fixed numbers within a band 470 high. From its top, the title ends at
// 120 + 170 = 290 and the tagline starts at 310, leaving 20; a larger title would need the tagline
// moved by hand.
void BuildHeader(GameObject& safeArea) {
    GameObject& header = safeArea.CreateChild("Header");
    Theme::TopBand(header, 96, 470);
    GameObject& sign = Theme::Panel(header, "Sign", Theme::Palette::Sign, 4);
    Theme::Place(sign, {0.5f, 1}, {0.5f, 1}, {-160, -12}, {160, 0});
    Engine::Label& brand = Theme::Text(header, "Brand", "QUIETWICK  ·  24H", Type::Caption, Fluorescent);
    Theme::TopBand(brand.Object(), 48, 60);
    Engine::Label& title = Theme::Text(header, "Title", "夜班便利店", Type::Display, Theme::Palette::Text);
    Theme::TopBand(title.Object(), 120, 170);
    Engine::Label& tagline =
        Theme::Text(header, "Tagline", "十七路末班车开走以后，店里的灯还亮着。", Type::Body, TextDim);
    Theme::TopBand(tagline.Object(), 310, 70, Margin);
    GameObject& rule = Theme::Panel(header, "Rule", SurfaceEdge);
    // Anchored to the bottom centre: 480 wide, and 33 - 30 = 3 high.
    Theme::Place(rule, {0.5f, 0}, {0.5f, 0}, {-240, 30}, {240, 33});
}

// Writes four bindings: the continue, new-game and chapter buttons and the notice. The archive,
// settings and policy buttons get just their click action.
void BuildMenuButtons(GameObject& safeArea, Engine::Ref<MainMenuController> menu,
                      MainMenuController& bindings) {
    // Six rows from the bottom, in the thumb's reach; the header keeps the top.
    constexpr float Spacing = 24;
    // The column starts here, above the footer text, whose band reaches from 40 to 100.
    constexpr float Footer = 140;
    GameObject& list = safeArea.CreateChild("Menu");
    // Zero-width anchors at the bottom centre make the column 800 wide on any screen. Its height
    // counts six rows and five gaps, and the notice repeats the same sum to sit above it, so
    // adding or removing a button means changing all three places.
    Theme::Place(list, {0.5f, 0}, {0.5f, 0}, {-400, Footer}, {400, Footer + 6 * TapHeight + 5 * Spacing});
    auto& layout = list.AddComponent<Engine::VerticalLayout>();
    layout.SetSpacing(Spacing);
    // Must be the same TapHeight that the column's height was computed from, or the rows no longer
    // fill it exactly.
    layout.SetChildHeight(TapHeight);

    auto& continueButton = MenuButton(list, "ContinueButton", "继续游戏", ButtonStyle::Primary, menu,
                                      &MainMenuController::ContinueGame);
    auto& newGame = MenuButton(list, "NewGameButton", "新的夜班", ButtonStyle::Secondary, menu,
                               &MainMenuController::RequestNewGame);
    auto& chapter = MenuButton(list, "ChapterButton", "章节选择（通关后）", ButtonStyle::Secondary, menu,
                               &MainMenuController::OpenChapterSelection);
    MenuButton(list, "ArchiveButton", "顾客档案", ButtonStyle::Secondary, menu,
               &MainMenuController::OpenArchive);
    MenuButton(list, "SettingsButton", "设置", ButtonStyle::Secondary, menu,
               &MainMenuController::OpenSettings);
    MenuButton(list, "PolicyButton", "隐私与政策", ButtonStyle::Secondary, menu,
               &MainMenuController::OpenPolicies);

    bindings.continueButton = continueButton;
    bindings.newGameButton = newGame;
    bindings.chapterButton = chapter;

    Engine::Label& footer =
        Theme::Text(safeArea, "Footer", "夜班 23:00 — 07:00　　请勿在店内逗留过久", Type::Caption, TextDim);
    Theme::BottomBand(footer.Object(), 40, 60, Margin);
    // A line above the menu when the save needs the player's attention.
    Engine::Label& notice = Theme::Text(safeArea, "NoticeText", "", Type::Caption, Theme::Palette::Sign);
    // As wide as the buttons it speaks of.
    Theme::Place(notice.Object(), {0.5f, 0}, {0.5f, 0},
                 {-400, Footer + 6 * TapHeight + 5 * Spacing + Theme::Space::Medium},
                 {400, Footer + 6 * TapHeight + 5 * Spacing + Theme::Space::Medium + 100});
    // It has no text yet, so it starts hidden; the controller gets the binding to fill and show
    // it.
    notice.Object().SetActive(false);
    bindings.noticeText = notice;
}

void BuildTutorialPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                        MainMenuController& bindings) {
    GameObject& card = Theme::Overlay(canvas, "TutorialPanel", "上岗须知");
    GameObject& view = card.CreateChild("BodyView");
    CardBody(view);
    // TutorialText views a string literal, which lives as long as the program, so the label can't
    // be left with a dangling view.
    Engine::Label& body = Theme::ScrolledText(view, "Scroll", TutorialText);
    body.Object().SetName("Body");
    CardButton(card, "DismissButton", "开始值班", ButtonStyle::Primary, menu,
               &MainMenuController::DismissTutorial);
    // The card is only the inner part, so the binding takes the overlay around it, which is what
    // has to appear and disappear.
    bindings.tutorialPanel = Theme::OverlayOf(card);
}

void BuildChapterPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                       MainMenuController& bindings) {
    GameObject& card = Theme::Overlay(canvas, "ChapterPanel", "章节选择");
    Engine::Label& note =
        Theme::Text(card, "Note", "重读任意一夜。获得的线索与关系会保留，不重复发放结算奖励。", Type::Caption,
                    TextDim, TextAlignment::TopLeft);
    // The note is 110 high and the list starts 130 below the same line, which leaves 20 between
    // them.
    Theme::TopBand(note.Object(), Theme::CardContentTop, 110, Theme::Space::CardPadding);
    GameObject& list = card.CreateChild("List");
    CardBody(list, 130);
    auto& layout = list.AddComponent<Engine::VerticalLayout>();
    layout.SetSpacing(Theme::Space::Medium);
    layout.SetChildHeight(TapHeight);

    // The template lies on the card and not in the list, so it takes up no row there. It is
    // inactive, has no caption and no click action, so each chapter button made from it needs all
    // three set.
    auto& chapterTemplate = Theme::MakeButton(card, "ChapterButtonTemplate", "", ButtonStyle::Secondary);
    chapterTemplate.Object().SetActive(false);
    CardButton(card, "CloseButton", "返回", ButtonStyle::Secondary, menu,
               &MainMenuController::CloseChapterSelection);

    bindings.chapterPanel = Theme::OverlayOf(card);
    bindings.chapterRoot = list;
    bindings.chapterButtonTemplate = chapterTemplate;
}

void BuildPolicyPanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                      MainMenuController& bindings) {
    GameObject& card = Theme::Overlay(canvas, "PolicyPanel", "隐私与政策");
    GameObject& view = card.CreateChild("BodyView");
    CardBody(view);
    Engine::Label& body = Theme::ScrolledText(view, "Scroll", PolicyText);
    body.Object().SetName("Body");
    CardButton(card, "CloseButton", "返回", ButtonStyle::Secondary, menu, &MainMenuController::ClosePolicies);
    bindings.policyPanel = Theme::OverlayOf(card);
}

void BuildArchivePanel(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                       MainMenuController& bindings) {
    GameObject& card = Theme::Overlay(canvas, "ArchivePanel", "顾客档案");
    // One row for each tab keeps its name, caption, action and controller binding together. The
    // binding is a pointer to a member, which lets the loop below fill a different field on each
    // pass.
    struct Tab {
        const char* name;
        const char* caption;
        MenuAction action;
        Engine::Ref<Engine::Button> MainMenuController::*binding;
    };
    const Tab tabs[] = {
        {"GuestsTab", "顾客", &MainMenuController::ShowArchiveGuests, &MainMenuController::archiveGuestsTab},
        {"CluesTab", "线索", &MainMenuController::ShowArchiveClues, &MainMenuController::archiveCluesTab},
        {"EndingsTab", "结局", &MainMenuController::ShowArchiveEndings,
         &MainMenuController::archiveEndingsTab},
    };
    constexpr float TabWidth = 1.0f / 3.0f;
    constexpr float Gap = Theme::Space::Small;
    constexpr float Padding = Theme::Space::CardPadding;
    // Each tab spans a third of the card: tab 1 runs from 1/3 to 2/3. Neighbours give up Gap / 2
    // on each side, so they stand Gap apart, while the first and last keep the card's full padding
    // at the outer edges. The indices 0 and 2 and the bound 3 all assume three tabs.
    for (int i = 0; i < 3; ++i) {
        auto& tab = MenuButton(card, tabs[i].name, tabs[i].caption, ButtonStyle::Tab, menu, tabs[i].action);
        const float left = TabWidth * static_cast<float>(i);
        Theme::Place(tab.Object(), {left, 1}, {left + TabWidth, 1},
                     {i == 0 ? Padding : Gap / 2, -Theme::CardContentTop - TapHeight},
                     {i == 2 ? -Padding : -Gap / 2, -Theme::CardContentTop});
        // The member access and index bind tighter than .*, so this reads as
        // bindings.*(tabs[i].binding).
        bindings.*tabs[i].binding = tab;
    }
    GameObject& view = card.CreateChild("Page");
    // Starts below the tabs: they take TapHeight from CardContentTop down, and Medium is the gap
    // under them.
    CardBody(view, TapHeight + Theme::Space::Medium);
    // ScrolledText returns the label and hands the view around it back through this pointer; the
    // controller needs both, the label for the page's text and the view for its scroll position.
    Engine::ScrollView* scroll = nullptr;
    Engine::Label& content = Theme::ScrolledText(view, "Scroll", "", &scroll);
    content.Object().SetName("Content");
    content.SetRichText(false); // clue ids come from story files
    CardButton(card, "CloseButton", "返回", ButtonStyle::Secondary, menu, &MainMenuController::CloseArchive);
    bindings.archivePanel = Theme::OverlayOf(card);
    bindings.archiveContent = content;
    bindings.archiveScroll = scroll;
}

void BuildNewGameConfirmation(GameObject& canvas, Engine::Ref<MainMenuController> menu,
                              MainMenuController& bindings) {
    GameObject& card = Theme::Dialog(canvas, "NewGameConfirmationPanel", "开始新的夜班？", 620);
    Engine::Label& question = Theme::Text(card, "Question", NewGameWarningText, Type::Body,
                                          Theme::Palette::Text, TextAlignment::TopLeft);
    Theme::Fill(question.Object(), Theme::Space::CardPadding, Theme::CardContentTop,
                Theme::Space::CardPadding, Theme::CardButtonBand);
    question.SetLineSpacing(1.3f);
    // Overwriting the save gets the Secondary style and backing out the Primary one, so the
    // emphasis is on the choice that loses nothing.
    auto& confirm = MenuButton(card, "ConfirmButton", "重新开始", ButtonStyle::Secondary, menu,
                               &MainMenuController::ConfirmNewGame);
    Theme::Place(confirm.Object(), {0, 0}, {0.5f, 0}, {Theme::Space::CardPadding, Theme::Space::CardPadding},
                 {-Theme::Space::Small, Theme::Space::CardPadding + TapHeight});
    auto& cancel = MenuButton(card, "CancelButton", "取消", ButtonStyle::Primary, menu,
                              &MainMenuController::CancelNewGame);
    // Mirrors the confirm button across the card's middle, at the same height; changing one inset
    // without the other makes the pair uneven.
    Theme::Place(cancel.Object(), {0.5f, 0}, {1, 0}, {Theme::Space::Small, Theme::Space::CardPadding},
                 {-Theme::Space::CardPadding, Theme::Space::CardPadding + TapHeight});
    bindings.newGameConfirmationPanel = Theme::OverlayOf(card);
}

// Gives both scenes the same root: an object that fills the screen, painted in the night colour so
// that gaps between the children show that and not an empty frame.
GameObject& Canvas(Engine::Scene& scene, std::string name) {
    GameObject& canvas = scene.CreateObject(std::move(name));
    Theme::Fill(canvas);
    canvas.AddComponent<Engine::Image>().SetColor(Night);
    return canvas;
}

} // namespace

void BuildBootstrapScene(Engine::Scene& scene) {
    GameObject& canvas = Canvas(scene, "BootstrapCanvas");
    Engine::Label& label = Theme::Text(canvas, "Opening", "正在开店……", Type::Body, TextDim);
    // Stretches across the full width but is only 80 high, 40 on each side of the middle line.
    Theme::Place(label.Object(), {0, 0.5f}, {1, 0.5f}, {0, -40}, {0, 40});
}

void BuildMainMenuScene(Engine::Scene& scene) {
    // The title theme; on the web it starts once the sound has come, after the first frame.
    auto& soundscape = scene.CreateObject("Audio").AddComponent<SoundscapeController>();
    soundscape.playTitle = true;
    GameObject& canvas = Canvas(scene, "MainMenuCanvas");
    auto& menu = canvas.AddComponent<MainMenuController>();
    menu.soundscape = soundscape;
    // The controller reads the save through this service alone, so the migrations are set straight
    // after it is made, before anything can load with old ids.
    menu.saveService = std::make_shared<Systems::SaveService>(scene.Engine().Storage());
    // The archive and chapter selection read the save in the ids of the shipped nights.
    menu.saveService->SetStoryMigrations(LoadStoryMigrations(scene.Engine(), StoryMigrationsAsset));
    // One handle serves all the click actions and the import callback below.
    const Engine::Ref<MainMenuController> ref(menu);
    BuildKeyArt(canvas);

    GameObject& safeArea = canvas.CreateChild("SafeArea");
    // The safe area starts at full size, and the fitter is added to it. The panels are built on
    // the canvas, outside it, so they can cover the whole screen.
    Theme::Fill(safeArea);
    safeArea.AddComponent<SafeAreaFitter>();

    BuildHeader(safeArea);
    BuildMenuButtons(safeArea, ref, menu);
    // Panels come last so that they are drawn over the menu; the back key closes the one
    // drawn last first.
    BuildChapterPanel(canvas, ref, menu);
    // Has to come before BuildSaveTransferRows, which dereferences this binding.
    menu.settings = BuildSettingsPanel(canvas, "SafeArea");
    BuildPolicyPanel(canvas, ref, menu);
    BuildArchivePanel(canvas, ref, menu);
    BuildTutorialPanel(canvas, ref, menu);
    BuildNewGameConfirmation(canvas, ref, menu);
    if (SaveTransferRows* transfer = BuildSaveTransferRows(*menu.settings, canvas)) {
        menu.saveTransfer = *transfer;
        // Captures the handle by value, because this function's locals are gone by the time an
        // import ends, and tests it before the call so that an empty one is skipped.
        transfer->imported = [ref](const std::string& line) {
            if (ref) {
                ref->ImportFinished(line);
            }
        };
    }
}

// Passes the builders as function pointers, so each must keep the signature of a void function
// taking an Engine::Scene reference.
void RegisterMenuScenes(Engine::Runtime& runtime) {
    runtime.RegisterScene(std::string(Core::SceneNames::Bootstrap), &BuildBootstrapScene);
    runtime.RegisterScene(std::string(Core::SceneNames::MainMenu), &BuildMainMenuScene);
}

} // namespace Quietwick::UI
