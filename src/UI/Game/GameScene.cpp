#include "UI/Game/GameScene.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "Launch/SceneNames.h"
#include "Systems/PortraitFit.h"
#include "Systems/ReadNodeStore.h"
#include "UI/Game/EndingSequence.h"
#include "UI/Game/GameScreenController.h"
#include "UI/Game/HistoryPanel.h"
#include "UI/Game/NightOpening.h"
#include "UI/Game/ScreenSettings.h"
#include "UI/Game/SessionHistory.h"
#include "UI/Game/SettlementReceipt.h"
#include "UI/Game/TypewriterText.h"
#include "UI/Game/UnsavedState.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SafeAreaFitter.h"
#include "UI/SaveNotices.h"
#include "UI/SceneStage.h"
#include "UI/SettingsPanel.h"
#include "UI/SoundscapeController.h"
#include "UI/StoryMigrationsAsset.h"
#include "UI/Theme.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string_view>

namespace Quietwick::UI {

namespace {

using Engine::GameObject;
using Engine::TextAlignment;
using Engine::Vector2;
using Theme::ButtonStyle;
using Theme::Space::Margin;
using Theme::Space::TapHeight;
namespace Palette = Theme::Palette;
namespace Type = Theme::Type;

constexpr float TopBarHeight = 184;
constexpr float BottomMargin = 40;
constexpr float Gap = Theme::Space::Medium;
constexpr float ChoiceSpacing = 20;
constexpr float PlateHeight = 68;
constexpr float PlateRise = 34;     // how far the speaker plate stands above the box
constexpr float BoxPaddingTop = 64; // below the plate
constexpr float BoxPaddingBottom = 48;
constexpr float BoxPaddingSide = 64; // the dialogue's left edge, the speaker's too
constexpr float ShortestBox = 300;
constexpr float TallestBox = 640;
constexpr float ShortestPortrait = 240;
constexpr float TopButtonWidth = 150;
constexpr float ChoicePadding = 30; // above and below a choice's lines
constexpr float UpgradeHeight = 176;
constexpr float ReaderButtonWidth = 196;
constexpr float ReaderBarWidth = 2 * ReaderButtonWidth + Theme::Space::Small;
constexpr float ReaderBarLift = PlateRise + 8; // clear of the speaker plate, however wide
constexpr float AtmosphereBleed = 400;         // past the safe area, over a notch's band
// The story tools judge a figure's room by the same numbers.
static_assert(TopBarHeight == Systems::PortraitFit::TopBar &&
              BottomMargin == Systems::PortraitFit::BottomMargin && Gap == Systems::PortraitFit::Gap &&
              ChoiceSpacing == Systems::PortraitFit::ChoiceSpacing &&
              ShortestBox == Systems::PortraitFit::ShortestBox &&
              TallestBox == Systems::PortraitFit::TallestBox &&
              BoxPaddingTop + BoxPaddingBottom == Systems::PortraitFit::BoxPadding &&
              ReaderBarLift == Systems::PortraitFit::ReaderBarLift &&
              ShortestPortrait == Systems::PortraitFit::ShortestPortrait);
constexpr float TitleCardType = 104;   // the night's title, set as a title
constexpr float TopScrimHeight = 260;  // the dark behind the meters over a picture
constexpr std::uint8_t BoxAlpha = 230; // the dialogue box over a picture

// The game screen from the bottom up, in the thumb's reach: the choices (as many rows as are
// offered, scrolling when they cannot fit) or the continue button, the dialogue box as tall
// as its text, and the portrait in what is left below the top bar.
class GameScreenLayout : public Engine::ComponentOf<GameScreenLayout, Engine::Widget> {
public:
    Engine::Ref<Engine::RectTransform> choiceList;
    Engine::Ref<Engine::GameObject> choices;
    Engine::Ref<Engine::VerticalLayout> choiceLayout;
    Engine::Ref<Engine::RectTransform> continueButton;
    Engine::Ref<Engine::RectTransform> dialogueBox;
    Engine::Ref<Engine::Label> dialogue;
    Engine::Ref<Engine::ScrollView> dialogueScroll;
    Engine::Ref<Engine::RectTransform> speakerPlate;
    Engine::Ref<Engine::Label> speaker;
    Engine::Ref<Engine::RectTransform> readerBar;
    Engine::Ref<Engine::RectTransform> toast;
    Engine::Ref<Engine::Label> toastText;
    Engine::Ref<Engine::RectTransform> portrait;
    Engine::Ref<AtmosphereLayer> atmosphere;
    Engine::Ref<Engine::GameObject> upgrades;
    Engine::Ref<Engine::RectTransform> summaryView;
    Engine::Ref<Engine::Label> stats;
    float upgradeBand{0}; // from the card's bottom edge to the top of the upgrade area
    Engine::Ref<Engine::VerticalLayout> upgradeLayout;

    void Arrange() override;

protected:
    int ExecutionOrder() const override { return 1050; } // after the choice stack, before its scroll view
    void Update() override { Arrange(); }

private:
    std::string _shownText;
};

void SetBand(Engine::RectTransform& rect, float bottom, float height, float side) {
    rect.Place({0, 0}, {1, 0}, {side, bottom}, {-side, bottom + height});
}

// Each button of a stack one tap tall, or as tall as its lines and their padding.
void FitRows(Engine::GameObject& stack, float shortest, float padding) {
    for (std::size_t i = 0; i < stack.ChildCount(); ++i) {
        Engine::GameObject& row = stack.Child(i);
        if (row.IsDestroyed() || !row.ActiveSelf()) {
            continue;
        }
        const auto* label = row.GetComponentInChildren<Engine::Label>();
        auto* rect = row.GetComponent<Engine::RectTransform>();
        if (label == nullptr || rect == nullptr) {
            continue;
        }
        const float height = std::max(shortest, label->PreferredHeight() + 2 * padding);
        rect->Place({0, 1}, {1, 1}, {0, -height}, {0, 0});
    }
}

void GameScreenLayout::Arrange() {
    const float height =
        Engine::RectTransform::ScreenRect(Object(), Engine::RectTransform::CanvasRect(Engine())).height;
    const float room = height - TopBarHeight - BottomMargin;
    if (stats) {
        // The meters keep to one line beside the buttons: at the largest text size, large
        // figures take the size down until they fit.
        const float width =
            Engine::RectTransform::ScreenRect(stats->Object(), Engine::RectTransform::CanvasRect(Engine()))
                .width;
        while (stats->FontSize() > Type::Caption && stats->PreferredWidth() > width) {
            stats->SetFontSize(std::max(Type::Caption, stats->FontSize() - 2));
            stats->ForceLayout();
        }
    }
    if (choices && choices->ActiveSelf()) {
        FitRows(*choices, TapHeight, ChoicePadding);
    }
    if (upgrades && upgrades->ActiveSelf()) {
        FitRows(*upgrades, UpgradeHeight, ChoicePadding);
    }

    float box = ShortestBox;
    if (dialogue) {
        box = std::clamp(dialogue->PreferredHeight() + BoxPaddingTop + BoxPaddingBottom, ShortestBox,
                         TallestBox);
    }
    float bottom = BottomMargin;
    if (choices && choices->ActiveSelf() && choiceList) {
        const float needed = choiceLayout ? choiceLayout->PreferredHeight() : TapHeight;
        // At least one row always shows; the rest scrolls when the screen is short.
        const float fits = room - box - ReaderBarLift - TapHeight - 2 * Gap - ShortestPortrait;
        const float shown = std::max(std::min(needed, fits), TapHeight);
        SetBand(*choiceList, bottom, shown, Margin);
        bottom += shown + Gap;
    } else if (continueButton && continueButton->Object().ActiveSelf()) {
        SetBand(*continueButton, bottom, TapHeight, Margin);
        bottom += TapHeight + Gap;
    }
    if (dialogueBox) {
        SetBand(*dialogueBox, bottom, box, Margin);
    }
    if (dialogue && dialogueScroll) {
        // A new line starts at its top; while it is revealed, its newest line stays in view.
        if (dialogue->Text() != _shownText) {
            _shownText = dialogue->Text();
            dialogueScroll->ScrollToTop();
        }
        if (dialogueScroll->CanScroll() && dialogue->MaxVisibleCharacters() < dialogue->CharacterCount()) {
            const float room = box - BoxPaddingTop - BoxPaddingBottom;
            dialogueScroll->SetOffset(std::max(dialogue->VisibleHeight() - room, 0.0f));
        }
    }
    const float boxTop = bottom + box;
    if (readerBar) {
        readerBar->Place({1, 0}, {1, 0},
                         {-Margin - Theme::Space::Medium - ReaderBarWidth, boxTop + ReaderBarLift},
                         {-Margin - Theme::Space::Medium, boxTop + ReaderBarLift + TapHeight});
    }
    if (toast && toastText && toast->Object().ActiveSelf()) {
        // Across the screen just above the reader's switches, where the eye is; as tall as
        // its lines.
        const float above = boxTop + ReaderBarLift + TapHeight + Theme::Space::Small;
        const float height = std::max(toastText->PreferredHeight() + 16, 72.0f);
        toast->Place({0, 0}, {1, 0}, {Margin, above}, {-Margin, above + height});
    }
    bottom = boxTop + ReaderBarLift + TapHeight + Gap;
    if (speakerPlate && speaker) {
        // As wide as the speaker's name, within the box.
        const float width = std::min(speaker->PreferredWidth() + 2 * Theme::Space::Medium + 2,
                                     Engine::Canvas::ReferenceWidth - 2 * Margin - 2 * (BoxPaddingSide - 24));
        speakerPlate->Place({0, 1}, {0, 1}, {BoxPaddingSide - 24, PlateRise - PlateHeight},
                            {BoxPaddingSide - 24 + width, PlateRise});
    }
    if (portrait) {
        // The figure stands on the reader bar, as across the counter, and never reaches
        // into the top bar; the picture is fitted inside and never drawn above its size.
        const float ground = boxTop + ReaderBarLift + TapHeight;
        portrait->Place({0, 0}, {1, 0}, {0, ground}, {0, std::max(ground, height - TopBarHeight)});
    }
    if (atmosphere) {
        // Rain and light move between the top of the screen and the dialogue box.
        atmosphere->bandTop = AtmosphereBleed;
        atmosphere->bandBottom = AtmosphereBleed + std::max(height - boxTop, 0.0f);
    }
    // The end-of-night summary takes the card down to the upgrades, or to the button when
    // there are none (an ending, a replay).
    if (upgrades && upgradeLayout && upgrades->ActiveSelf()) {
        // As tall as its rows, which grow with the text size.
        const float rows = upgradeLayout->PreferredHeight();
        upgrades->GetComponent<Engine::RectTransform>()->Place(
            {0, 0}, {1, 0}, {Theme::Space::CardPadding, Theme::CardButtonBand},
            {-Theme::Space::CardPadding, Theme::CardButtonBand + rows});
        upgradeBand = Theme::CardButtonBand + rows;
    }
    if (summaryView) {
        const float pad = Theme::Space::CardPadding;
        const float below = upgrades && upgrades->ActiveSelf() ? upgradeBand + Gap : Theme::CardButtonBand;
        summaryView->Place({0, 0}, {1, 1}, {pad, below}, {-pad, -pad});
    }
}

std::vector<PortraitBinding> BindPortraits(Engine::Runtime& runtime, const std::string& folder) {
    std::vector<std::string> ids;
    for (const std::string& name : runtime.Service<Engine::AssetLoader>().List(folder)) {
        const auto dot = name.find_last_of('.');
        if (dot == std::string::npos || dot == 0) {
            continue;
        }
        const std::string_view extension = std::string_view(name).substr(dot);
        if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") {
            ids.push_back(name.substr(0, dot));
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<PortraitBinding> portraits;
    for (const std::string& id : ids) {
        if (!Engine::AssetLoader::IsSafeAssetName(id)) {
            continue;
        }
        PortraitBinding binding;
        binding.id = id;
        binding.spriteAsset = folder + "/" + id;
        portraits.push_back(std::move(binding));
    }
    return portraits;
}

// The staging map; without one (or with a fault) every line stands in the default store.
std::shared_ptr<const Systems::StagingMap> LoadStaging(Engine::Runtime& runtime, const std::string& asset) {
    auto map = std::make_shared<Systems::StagingMap>();
    const std::shared_ptr<const Engine::TextAsset> text =
        runtime.Service<Engine::AssetLoader>().LoadText(asset);
    if (text == nullptr) {
        runtime.Log().Warning("未找到场景表：" + asset);
        return map;
    }
    std::string error;
    if (!Systems::StagingMap::TryParse(text->text, *map, error)) {
        runtime.Log().Error("场景表无法读取：" + error);
    }
    runtime.Service<Engine::AssetLoader>().Release(text);
    return map;
}

// Ink from the top edge down to nothing, in steps too fine to see.
std::optional<Engine::Picture> TopScrimPicture() {
    constexpr int Rows = 64;
    auto pixels = std::make_shared<Engine::ImageRgba8>(1, Rows);
    for (int y = 0; y < Rows; ++y) {
        const float t = static_cast<float>(y) / (Rows - 1);
        pixels->pixels[static_cast<std::size_t>(y) * 4 + 0] = 5;
        pixels->pixels[static_cast<std::size_t>(y) * 4 + 1] = 8;
        pixels->pixels[static_cast<std::size_t>(y) * 4 + 2] = 13;
        pixels->pixels[static_cast<std::size_t>(y) * 4 + 3] =
            static_cast<std::uint8_t>(std::lround(200.0f * (1.0f - t) * (1.0f - t)));
    }
    Engine::Picture picture;
    picture.name = "top-scrim";
    picture.width = 1;
    picture.height = Rows;
    picture.pixels = std::move(pixels);
    return picture;
}

// The builders of the screen's parts, in the order their objects stand in the scene (a later
// one draws over an earlier one); each returns what it made for the wiring below.

struct SceneLayers {
    Engine::PictureLayer& back;
    Engine::PictureLayer& front;
};

// The scene behind the line, full bleed: the one faded from and the one faded to.
SceneLayers BuildSceneLayers(GameObject& canvas) {
    GameObject& sceneBack = canvas.CreateChild("SceneBack");
    Theme::Fill(sceneBack);
    auto& backLayer = sceneBack.AddComponent<Engine::PictureLayer>();
    GameObject& sceneFront = canvas.CreateChild("SceneFront");
    Theme::Fill(sceneFront);
    auto& frontLayer = sceneFront.AddComponent<Engine::PictureLayer>();
    for (Engine::PictureLayer* layer : {&backLayer, &frontLayer}) {
        layer->SetFit(Engine::PictureLayer::Fit::Cover);
        layer->SetFocus(SceneStage::PictureFocus);
    }
    return {backLayer, frontLayer};
}

struct Backdrop {
    GameObject& portrait;
    Engine::PictureLayer& figure;
    AtmosphereLayer& atmosphere;
};

// The speaking guest, cut out and standing in the scene above the dialogue box (a tap on the
// figure is a tap on the screen); rain, a failing tube, headlights and the dark over the
// scene; and the top darkened from the screen's edge down, so that the meters read over any
// picture.
Backdrop BuildBackdrop(GameObject& safe) {
    GameObject& portraitObject = safe.CreateChild("Portrait");
    portraitObject.AddComponent<Engine::RectTransform>();
    auto& figure = portraitObject.AddComponent<Engine::PictureLayer>();
    figure.SetFit(Engine::PictureLayer::Fit::Stand);
    portraitObject.SetActive(false);

    GameObject& atmosphereObject = safe.CreateChild("Atmosphere");
    Theme::Fill(atmosphereObject, -AtmosphereBleed, -AtmosphereBleed, -AtmosphereBleed, -AtmosphereBleed);
    auto& atmosphere = atmosphereObject.AddComponent<AtmosphereLayer>();

    GameObject& scrim = safe.CreateChild("TopScrim");
    Theme::Place(scrim, {0, 1}, {1, 1}, {-AtmosphereBleed, -TopScrimHeight},
                 {AtmosphereBleed, AtmosphereBleed});
    auto& scrimLayer = scrim.AddComponent<Engine::PictureLayer>();
    scrimLayer.SetFit(Engine::PictureLayer::Fit::Stretch);
    scrimLayer.SetPicture(TopScrimPicture());
    return {portraitObject, figure, atmosphere};
}

struct TopBar {
    NightHeader& view;
    Engine::Button& pause;
    Engine::Button& history;
};

// Night and meters on the left, history and pause on the right.
TopBar BuildTopBar(GameObject& safe) {
    GameObject& top = safe.CreateChild("TopBar");
    Theme::TopBand(top, 0, TopBarHeight);
    GameObject& rule = Theme::Panel(top, "Rule", Palette::SurfaceEdge);
    Theme::Place(rule, {0, 0}, {1, 0}, {Margin, 0}, {-Margin, 2});
    Engine::Label& night =
        Theme::Text(top, "NightText", "", Type::Heading, Palette::Sign, TextAlignment::Left);
    constexpr float TopButtons = Margin + 2 * TopButtonWidth + Theme::Space::Medium;
    Theme::Place(night.Object(), {0, 1}, {1, 1}, {Margin, -92}, {-TopButtons, -24});
    Engine::Label& stats =
        Theme::Text(top, "StatsText", "", Type::Caption, Palette::Fluorescent, TextAlignment::Left);
    Theme::Place(stats.Object(), {0, 1}, {1, 1}, {Margin, -164}, {-TopButtons, -104});
    stats.SetSpaceWidth(0.3f);
    Engine::Button& pause = Theme::MakeButton(top, "PauseButton", "暂停", ButtonStyle::Secondary);
    Theme::Place(pause.Object(), {1, 1}, {1, 1}, {-Margin - TopButtonWidth, -26 - TapHeight}, {-Margin, -26});
    Engine::Button& history = Theme::MakeButton(top, "HistoryButton", "历史", ButtonStyle::Secondary);
    Theme::Place(history.Object(), {1, 1}, {1, 1},
                 {-Margin - 2 * TopButtonWidth - Theme::Space::Small, -26 - TapHeight},
                 {-Margin - TopButtonWidth - Theme::Space::Small, -26});
    auto& view = top.AddComponent<NightHeader>();
    view.night = night;
    view.stats = stats;
    view.pause = pause;
    return {view, pause, history};
}

struct DialogueParts {
    DialogueBox& view;
    GameObject& plate;
    Engine::ScrollView& scroll;
    HistoryPull& pull;
};

// The dialogue box with its speaker plate on the top edge and the finished-line marker; the
// scene shows faintly through it, never enough to cost the text its contrast.
DialogueParts BuildDialogueBox(GameObject& safe, PrototypeAudioController& audio) {
    Engine::Color boxColor = Palette::Surface;
    boxColor.a = BoxAlpha;
    GameObject& box = Theme::Panel(safe, "DialogueBox", boxColor, Theme::Space::Corner);
    GameObject& plate = Theme::Panel(box, "SpeakerPlate", Palette::Chosen, 14);
    Engine::Label& speaker =
        Theme::Text(plate, "SpeakerText", "", Type::Caption, Palette::Text, TextAlignment::Left);
    Theme::Fill(speaker.Object(), Theme::Space::Medium, 0, Theme::Space::Medium, 0);
    speaker.SetWrapping(false);
    // A line longer than the tallest box scrolls inside it, following the reveal.
    GameObject& dialogueView = box.CreateChild("DialogueView");
    Theme::Fill(dialogueView, BoxPaddingSide, BoxPaddingTop, BoxPaddingSide, BoxPaddingBottom);
    auto& dialogueScroll = dialogueView.AddComponent<Engine::ScrollView>();
    Engine::Label& dialogue =
        Theme::Text(dialogueView, "DialogueText", "", Type::Body, Palette::Text, TextAlignment::TopLeft);
    dialogue.SetLineSpacing(1.3f);
    dialogueScroll.SetContent(dialogue.Object());
    auto& typewriter = dialogue.Object().AddComponent<TypewriterText>();
    Engine::Label& marker = Theme::Text(box, "LineMarker", "▼", Type::Caption, Palette::Fluorescent);
    Theme::Place(marker.Object(), {1, 0}, {1, 0}, {-BoxPaddingSide, 8}, {-16, 56});
    marker.Object().SetActive(false);
    auto& pull = box.AddComponent<HistoryPull>(); // a drag up or the wheel on the box
    auto& view = box.AddComponent<DialogueBox>();
    view.dialogue = dialogue;
    view.speaker = speaker;
    view.typewriter = typewriter;
    view.audio = audio;
    view.lineMarker = marker.Object();
    return {view, plate, dialogueScroll, pull};
}

// Auto and skip above the box's right end; each is marked while it is on.
ReaderBar& BuildReaderBar(GameObject& safe, Engine::Button& history) {
    GameObject& readerBar = safe.CreateChild("ReaderBar");
    readerBar.AddComponent<Engine::RectTransform>();
    Engine::Button& autoButton = Theme::MakeButton(readerBar, "AutoButton", "自动", ButtonStyle::Tab);
    Theme::Place(autoButton.Object(), {0, 0}, {0, 1}, {0, 0}, {ReaderButtonWidth, 0});
    Engine::Button& skipButton = Theme::MakeButton(readerBar, "SkipButton", "快进", ButtonStyle::Tab);
    Theme::Place(skipButton.Object(), {1, 0}, {1, 1}, {-ReaderButtonWidth, 0}, {0, 0});
    auto& view = readerBar.AddComponent<ReaderBar>();
    view.autoButton = autoButton;
    view.skipButton = skipButton;
    view.historyButton = history;
    return view;
}

struct ChoiceParts {
    ChoiceList& view;
    Engine::VerticalLayout& layout;
};

// The choices stack in a scroll view at the bottom; the template stays hidden.
ChoiceParts BuildChoices(GameObject& safe) {
    GameObject& choiceList = safe.CreateChild("ChoiceList");
    choiceList.AddComponent<Engine::RectTransform>();
    auto& choiceScroll = choiceList.AddComponent<Engine::ScrollView>();
    GameObject& choices = choiceList.CreateChild("Choices");
    auto& choiceLayout = choices.AddComponent<Engine::VerticalLayout>();
    choiceLayout.SetSpacing(ChoiceSpacing);
    choiceLayout.SetChildHeight(0); // each as tall as its lines
    choiceLayout.SetChildAlignment(TextAlignment::BottomLeft);
    Engine::Button& choiceTemplate =
        Theme::MakeButton(choices, "ChoiceTemplate", "", ButtonStyle::Choice, Type::Body);
    choiceTemplate.Object().SetActive(false);
    choiceScroll.SetContent(choices);
    choices.SetActive(false);
    auto& view = choiceList.AddComponent<ChoiceList>();
    view.root = choices;
    view.buttonTemplate = choiceTemplate;
    view.scroll = choiceScroll;
    return {view, choiceLayout};
}

struct NoticeParts {
    NoticeCard& view;
    Engine::Button& dismiss;
};

// Under the top bar, over the portrait: a card when the save needs the player's attention,
// on its own backdrop so that it reads over any picture, until dismissed.
NoticeParts BuildNotes(GameObject& safe) {
    GameObject& notes = safe.CreateChild("Notes");
    Theme::TopBand(notes, TopBarHeight + 16, 400, Margin);
    auto& notesLayout = notes.AddComponent<Engine::VerticalLayout>();
    notesLayout.SetSpacing(Theme::Space::Small);
    GameObject& noticeCard = Theme::Panel(notes, "Notice", Palette::Raised, 20);
    Theme::Row(noticeCard, TapHeight + 24);
    Engine::Label& notice =
        Theme::Text(noticeCard, "Text", "", Type::Caption, Palette::Sign, TextAlignment::Left);
    Theme::Fill(notice.Object(), Theme::Space::Medium, 12, 200, 12);
    Engine::Button& dismiss =
        Theme::MakeButton(noticeCard, "DismissButton", "知道了", ButtonStyle::Secondary, Type::Caption);
    Theme::Place(dismiss.Object(), {1, 0.5f}, {1, 0.5f}, {-12 - 176, -TapHeight / 2}, {-12, TapHeight / 2});
    noticeCard.SetActive(false);
    auto& view = noticeCard.AddComponent<NoticeCard>();
    view.card = noticeCard;
    view.text = notice;
    return {view, dismiss};
}

// For a moment, where the player reads: the note that a clue was found or a meter moved.
ChangeToast& BuildToast(GameObject& safe) {
    GameObject& toast = Theme::Panel(safe, "Toast", Palette::Raised, 20);
    toast.GetComponent<Engine::Image>()->SetBlocksTaps(false);
    Engine::Label& toastText =
        Theme::Text(toast, "Text", "", Type::Caption, Palette::Text, TextAlignment::Left);
    Theme::Fill(toastText.Object(), Theme::Space::Medium, 8, Theme::Space::Medium, 8);
    toast.SetActive(false);
    auto& view = toast.AddComponent<ChangeToast>();
    view.panel = toast;
    view.text = toastText;
    return view;
}

struct TitleCard {
    GameObject& card;
    Engine::Image& shade;
    Engine::Button& tap;
    Engine::Label& night;
    Engine::Label& title;
};

// The night's title card over its first scene; a tap puts it away.
TitleCard BuildTitleCard(GameObject& canvas) {
    GameObject& titleCard = canvas.CreateChild("TitleCard");
    Theme::Fill(titleCard);
    Engine::Image& titleShade = titleCard.AddComponent<Engine::Image>();
    titleShade.SetColor({5, 8, 13, 0});
    auto& titleTap = titleCard.AddComponent<Engine::Button>();
    GameObject& titleSafe = titleCard.CreateChild("TitleSafe");
    Theme::Fill(titleSafe);
    titleSafe.AddComponent<SafeAreaFitter>();
    Engine::Label& titleNight = Theme::Text(titleSafe, "NightText", "", Type::Title, Palette::Sign);
    Theme::Place(titleNight.Object(), {0, 0.62f}, {1, 0.62f}, {Margin, 0}, {-Margin, 96});
    Engine::Label& titleText = Theme::Text(titleSafe, "TitleText", "", TitleCardType, Palette::Text);
    Theme::Place(titleText.Object(), {0, 0.62f}, {1, 0.62f}, {Margin, -260}, {-Margin, -16});
    titleText.SetLineSpacing(1.15f);
    titleCard.SetActive(false);
    return {titleCard, titleShade, titleTap, titleNight, titleText};
}

struct SettlementParts {
    NightEndPanel& view;
    Engine::VerticalLayout& upgradeLayout;
    GameObject& summaryView;
};

// The end-of-night panel below the top bar, so that the meters stay in view: summary,
// upgrade offer, continue.
SettlementParts BuildSettlementPanel(GameObject& canvas) {
    Theme::OverlayOptions settlementLook;
    settlementLook.keepTop = TopBarHeight;
    settlementLook.top = Theme::Space::Medium;
    settlementLook.bottom = BottomMargin;
    settlementLook.safeAreaName = "Safe";
    settlementLook.title = false;
    GameObject& card = Theme::Overlay(canvas, "SettlementPanel", "", settlementLook);
    GameObject& settlementPanel = Theme::OverlayOf(card);
    GameObject& upgrades = card.CreateChild("Upgrades");
    Theme::BottomBand(upgrades, Theme::CardButtonBand, 3 * UpgradeHeight + 2 * ChoiceSpacing,
                      Theme::Space::CardPadding);
    auto& upgradeLayout = upgrades.AddComponent<Engine::VerticalLayout>();
    upgradeLayout.SetSpacing(ChoiceSpacing);
    upgradeLayout.SetChildHeight(0);
    upgradeLayout.SetChildAlignment(TextAlignment::BottomLeft);
    Engine::Button& upgradeTemplate =
        Theme::MakeButton(upgrades, "UpgradeTemplate", "", ButtonStyle::Choice, Type::Body);
    auto* upgradeLabel =
        upgradeTemplate.Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes);
    upgradeLabel->SetLineSpacing(1.25f);
    Theme::Fill(upgradeLabel->Object(), 40, 12, 40, 12); // inside the card's padding already
    upgradeTemplate.Object().SetActive(false);
    GameObject& summaryView = card.CreateChild("SummaryView");
    summaryView.AddComponent<Engine::RectTransform>();
    Engine::ScrollView* summaryScroll = nullptr;
    Engine::Label& summary = Theme::ScrolledText(summaryView, "Scroll", "", &summaryScroll);
    summary.Object().SetName("Summary");
    auto& receipt = summary.Object().AddComponent<SettlementReceipt>();
    Engine::Button& settlementNext =
        Theme::MakeButton(card, "ContinueButton", "请先选择一项设备", ButtonStyle::Primary);
    Theme::BottomBand(settlementNext.Object(), Theme::Space::CardPadding, TapHeight,
                      Theme::Space::CardPadding);
    settlementPanel.SetActive(false);
    auto& view = settlementPanel.AddComponent<NightEndPanel>();
    view.panel = settlementPanel;
    view.summary = summary;
    view.upgradeRoot = upgrades;
    view.upgradeTemplate = upgradeTemplate;
    view.continueButton = settlementNext;
    view.summaryScroll = summaryScroll;
    view.receipt = receipt;
    return {view, upgradeLayout, summaryView};
}

struct PauseParts {
    GameObject& panel;
    Engine::Button& resume;
    Engine::Button& history;
    Engine::Button& settings;
    Engine::Button& menu;
    Engine::Button& quit;
};

// Where the app cannot end itself (a browser page) there is no quit to offer.
PauseParts BuildPausePanel(GameObject& canvas, bool canQuit) {
    const float pauseRows = canQuit ? 5.0f : 4.0f;
    GameObject& pauseCard = Theme::Dialog(canvas, "PausePanel", "暂停",
                                          176 + pauseRows * TapHeight + (pauseRows - 1) * Gap + 48, "Safe");
    GameObject& pausePanel = Theme::OverlayOf(pauseCard);
    Engine::Button& resume = Theme::MakeButton(pauseCard, "ResumeButton", "继续值班", ButtonStyle::Primary);
    Engine::Button& history = Theme::MakeButton(pauseCard, "HistoryButton", "历史", ButtonStyle::Secondary);
    Engine::Button& settings = Theme::MakeButton(pauseCard, "SettingsButton", "设置", ButtonStyle::Secondary);
    Engine::Button& menu = Theme::MakeButton(pauseCard, "MenuButton", "返回主菜单", ButtonStyle::Secondary);
    Engine::Button& quit = Theme::MakeButton(pauseCard, "QuitButton", "退出游戏", ButtonStyle::Secondary);
    float row = Theme::CardContentTop;
    for (Engine::Button* button : {&resume, &history, &settings, &menu, &quit}) {
        Theme::TopBand(button->Object(), row, TapHeight, Theme::Space::CardPadding);
        row += TapHeight + Gap;
    }
    quit.Object().SetActive(canQuit);
    pausePanel.SetActive(false);
    return {pausePanel, resume, history, settings, menu, quit};
}

struct QuitParts {
    LeaveDialog& view;
    Engine::Button& confirm;
    Engine::Button& cancel;
};

// The question before leaving, tall enough for the three lines of one whose progress was not
// saved; it is the pause panel's, which it replaces on screen.
QuitParts BuildQuitPanel(GameObject& canvas, GameObject& pausePanel) {
    GameObject& quitCard = Theme::Dialog(canvas, "QuitConfirmationPanel", "退出游戏", 680, "Safe");
    GameObject& quitPanel = Theme::OverlayOf(quitCard);
    Engine::Label& question = Theme::Text(quitCard, "Question", SaveNotices::QuitSaved, Type::Body,
                                          Palette::Text, TextAlignment::TopLeft);
    Theme::Fill(question.Object(), Theme::Space::CardPadding, Theme::CardContentTop,
                Theme::Space::CardPadding, Theme::CardButtonBand);
    question.SetLineSpacing(1.3f);
    Engine::Button& confirmQuit =
        Theme::MakeButton(quitCard, "ConfirmButton", "退出", ButtonStyle::Secondary);
    Theme::Place(confirmQuit.Object(), {0, 0}, {0.5f, 0},
                 {Theme::Space::CardPadding, Theme::Space::CardPadding},
                 {-Theme::Space::Small, Theme::Space::CardPadding + TapHeight});
    Engine::Button& cancelQuit = Theme::MakeButton(quitCard, "CancelButton", "取消", ButtonStyle::Primary);
    Theme::Place(cancelQuit.Object(), {0.5f, 0}, {1, 0}, {Theme::Space::Small, Theme::Space::CardPadding},
                 {-Theme::Space::CardPadding, Theme::Space::CardPadding + TapHeight});
    quitPanel.SetActive(false);
    auto& view = pausePanel.AddComponent<LeaveDialog>();
    view.pausePanel = pausePanel;
    view.confirmationPanel = quitPanel;
    view.question = question;
    view.title = quitCard.FindChild("Title")->GetComponent<Engine::Label>();
    view.confirmButton = confirmQuit;
    return {view, confirmQuit, cancelQuit};
}

} // namespace

void BuildGameScene(Engine::Scene& scene, const GameSceneContent& content, const GameSceneStores& stores) {
    Engine::Runtime& runtime = scene.Engine();

    // The audio comes first, so that its channels exist when the screen renders its first node.
    GameObject& audioObject = scene.CreateObject("Audio");
    auto& audio = audioObject.AddComponent<PrototypeAudioController>();
    auto& soundscape = audioObject.AddComponent<SoundscapeController>();
    soundscape.prototypeAudio = audio;

    GameObject& canvas = scene.CreateObject("GameCanvas");
    Theme::Fill(canvas);
    Theme::Panel(canvas, "Backdrop", Palette::Night);
    const SceneLayers layers = BuildSceneLayers(canvas);
    // The safe area is the tap target for everything that is no control: a tap there
    // finishes a line that is being revealed (and goes on where continuing is offered).
    GameObject& safe = canvas.CreateChild("Safe");
    Theme::Fill(safe);
    safe.AddComponent<SafeAreaFitter>();
    safe.AddComponent<Engine::Image>().SetColor({0, 0, 0, 0});
    auto& tapArea = safe.AddComponent<Engine::Button>();
    auto& layout = safe.AddComponent<GameScreenLayout>();
    const Backdrop backdrop = BuildBackdrop(safe);
    const TopBar top = BuildTopBar(safe);
    const DialogueParts dialogue = BuildDialogueBox(safe, audio);
    ReaderBar& readerBar = BuildReaderBar(safe, top.history);
    const ChoiceParts choices = BuildChoices(safe);
    Engine::Button& next = Theme::MakeButton(safe, "ContinueButton", "继续  ›", ButtonStyle::Primary);
    const NoticeParts notes = BuildNotes(safe);
    ChangeToast& toast = BuildToast(safe);
    const TitleCard titleCard = BuildTitleCard(canvas);
    const SettlementParts settlement = BuildSettlementPanel(canvas);
    const PauseParts pause = BuildPausePanel(canvas, runtime.Device().CanQuit());
    const QuitParts quit = BuildQuitPanel(canvas, pause.panel);
    // An ending, told over its illustration before the archive entry beneath it.
    EndingSequence& ending = BuildEndingSequence(canvas, "Safe");
    // Over everything, the pause panel included: the history and the settings it opens.
    HistoryPanel& historyPanel = BuildHistoryPanel(canvas, "Safe");
    historyPanel.prototypeAudio = audio;
    SettingsPanel& settingsPanel = BuildSettingsPanel(canvas, "Safe");

    layout.choiceList = choices.view.Object().GetComponent<Engine::RectTransform>();
    layout.choices = choices.view.root;
    layout.choiceLayout = choices.layout;
    layout.continueButton = next.Object().GetComponent<Engine::RectTransform>();
    layout.dialogueBox = dialogue.view.Object().GetComponent<Engine::RectTransform>();
    layout.dialogue = dialogue.view.dialogue;
    layout.dialogueScroll = dialogue.scroll;
    layout.speakerPlate = dialogue.plate.GetComponent<Engine::RectTransform>();
    layout.speaker = dialogue.view.speaker;
    layout.readerBar = readerBar.Object().GetComponent<Engine::RectTransform>();
    layout.toast = toast.Object().GetComponent<Engine::RectTransform>();
    layout.toastText = toast.text;
    layout.portrait = backdrop.portrait.GetComponent<Engine::RectTransform>();
    layout.atmosphere = backdrop.atmosphere;
    layout.upgrades = settlement.view.upgradeRoot;
    layout.upgradeLayout = settlement.upgradeLayout;
    layout.stats = top.view.stats;
    layout.summaryView = settlement.summaryView.GetComponent<Engine::RectTransform>();
    layout.upgradeBand = Theme::CardButtonBand + 3 * UpgradeHeight + 2 * ChoiceSpacing;

    GameObject& stageObject = scene.CreateObject("Stage");
    auto& stage = stageObject.AddComponent<SceneStage>();
    stage.back = layers.back;
    stage.front = layers.front;
    stage.figure = backdrop.figure;
    stage.atmosphere = backdrop.atmosphere;
    stage.titleCard = titleCard.card;
    stage.titleNight = titleCard.night;
    stage.titleText = titleCard.title;
    stage.titleShade = titleCard.shade;
    Theme::OnClick(titleCard.tap, Engine::Ref<SceneStage>(stage), &SceneStage::DismissTitleCard);
    ending.stage = stage;
    // The ambience follows the scene, the ending's illustration included.
    stage.sceneChanged = [soundscape =
                              Engine::Ref<SoundscapeController>(soundscape)](std::string_view scene) {
        if (soundscape) {
            soundscape->SetScene(scene);
        }
    };
    auto& scenery = stageObject.AddComponent<Scenery>();
    scenery.portraits = BindPortraits(runtime, content.portraitFolder);
    scenery.staging = LoadStaging(runtime, content.stagingAsset);
    scenery.stage = stage;
    scenery.soundscape = soundscape;
    scenery.audio = audio;

    // The controller comes last, so that every widget it drives is awake before it renders.
    GameObject& controllerObject = scene.CreateObject(GameScenePaths::Controller);
    // Before the screen, so that a line held under the title card plays in the frame it goes.
    auto& opening = controllerObject.AddComponent<NightOpening>();
    opening.stage = stage;
    opening.dialogue = dialogue.view;
    opening.staging = scenery.staging;
    settlement.view.audio = audio;
    settlement.view.endingSequence = ending;
    settlement.view.staging = scenery.staging;
    quit.view.historyPanel = historyPanel;
    quit.view.settingsPanel = settingsPanel;
    auto& screenSettings = controllerObject.AddComponent<ScreenSettings>();
    screenSettings.dialogue = dialogue.view;
    screenSettings.choices = choices.view;
    screenSettings.settlement = settlement.view;
    screenSettings.toast = toast;
    screenSettings.notice = notes.view;
    screenSettings.audio = audio;
    screenSettings.scenery = scenery;
    auto& screen = controllerObject.AddComponent<GameScreenController>();
    for (const std::string& path : content.nightAssets) {
        screen.narrativeNights.push_back(runtime.Service<Engine::AssetLoader>().LoadText(path));
    }
    screen.dialogue = dialogue.view;
    screen.scenery = scenery;
    screen.header = top.view;
    screen.continueButton = next;
    screen.prototypeAudio = audio;
    screen.choices = choices.view;
    screen.settlement = settlement.view;
    screen.leave = quit.view;
    screen.toast = toast;
    screen.readerBar = readerBar;
    screen.historyPanel = historyPanel;
    screen.settingsPanel = settingsPanel;
    screen.readNodes = stores.readNodes;
    screen.history = stores.history;
    screen.unsaved = stores.unsaved;
    screen.saveService = std::make_shared<Systems::SaveService>(runtime.Storage());
    screen.storyMigrations = LoadStoryMigrations(runtime, content.migrationsAsset);
    screen.saveService->SetStoryMigrations(screen.storyMigrations);
    screen.notice = notes.view;
    screen.opening = opening;
    screen.screenSettings = screenSettings;

    // The buttons live beside the controller, not inside it, so a tap checks that it still exists.
    const Engine::Ref<GameScreenController> controller(screen);
    Theme::OnClick(tapArea, controller, &GameScreenController::TapScreen);
    Theme::OnClick(next, controller, &GameScreenController::Advance);
    Theme::OnClick(*settlement.view.continueButton, controller, &GameScreenController::CompleteSettlement);
    Theme::OnClick(top.pause, controller, &GameScreenController::TogglePause);
    Theme::OnClick(pause.resume, Engine::Ref<LeaveDialog>(quit.view), &LeaveDialog::ClosePause);
    Theme::OnClick(pause.menu, Engine::Ref<LeaveDialog>(quit.view), &LeaveDialog::RequestMenu);
    Theme::OnClick(notes.dismiss, Engine::Ref<NoticeCard>(notes.view), &NoticeCard::Dismiss);
    Theme::OnClick(pause.quit, Engine::Ref<LeaveDialog>(quit.view), &LeaveDialog::RequestQuit);
    Theme::OnClick(quit.confirm, Engine::Ref<LeaveDialog>(quit.view), &LeaveDialog::Confirm);
    Theme::OnClick(quit.cancel, Engine::Ref<LeaveDialog>(quit.view), &LeaveDialog::Cancel);
    Theme::OnClick(top.history, controller, &GameScreenController::OpenHistory);
    Theme::OnClick(pause.history, controller, &GameScreenController::OpenHistory);
    Theme::OnClick(pause.settings, controller, &GameScreenController::OpenSettings);
    Theme::OnClick(*readerBar.autoButton, controller, &GameScreenController::ToggleAuto);
    Theme::OnClick(*readerBar.skipButton, controller, &GameScreenController::ToggleSkip);
    dialogue.pull.pulled = [controller] {
        if (controller) {
            controller->OpenHistory();
        }
    };
    const auto forward = [controller](void (GameScreenController::*action)(const std::string&)) {
        return [controller, action](const std::string& id) {
            if (controller) {
                (controller.Get()->*action)(id);
            }
        };
    };
    choices.view.tapped = forward(&GameScreenController::TapChoice);
    settlement.view.picked = forward(&GameScreenController::SelectUpgrade);
    settlement.view.pickedNone = [controller] {
        if (controller) {
            controller->CompleteNightWithoutUpgrade();
        }
    };
    quit.view.save = [controller] {
        return controller ? controller->SaveBeforeLeaving() : LeaveDialog::Saving{};
    };
    quit.view.leave = [controller](LeaveDialog::Way way) {
        if (controller) {
            controller->Leave(way);
        }
    };
    settingsPanel.changed = [controller] {
        if (controller) {
            controller->ApplySettingsChange();
        }
    };
}

void RegisterGameScene(Engine::Runtime& runtime, GameSceneContent content, GameSceneStores stores) {
    if (!stores.history) {
        stores.history = std::make_shared<SessionHistory>();
    }
    if (!stores.unsaved) {
        stores.unsaved = std::make_shared<UnsavedState>();
    }
    // The read lines live beside the preferences, read once for as long as the app runs.
    if (!stores.readNodes) {
        if (const std::optional<std::string> directory = runtime.Storage().DataDirectory()) {
            stores.readNodes =
                std::make_shared<Systems::ReadNodeStore>(*directory, runtime.Storage().FileSystem());
            if (!stores.readNodes->LoadError().empty()) {
                runtime.Log().Warning("已读记录无法读取，将重新记录：" + stores.readNodes->LoadError());
            }
        }
    }
    runtime.RegisterScene(std::string(Launch::SceneNames::Game),
                          [content = std::move(content), stores = std::move(stores)](Engine::Scene& scene) {
                              BuildGameScene(scene, content, stores);
                          });
}

} // namespace Quietwick::UI
