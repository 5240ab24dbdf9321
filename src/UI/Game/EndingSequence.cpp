/*
 * Runs a full-screen ending in two steps, an illustration with its texts and then rolling credits,
 * over whatever the canvas already shows. BuildEndingSequence makes the objects and leaves them
 * hidden; Play fills them for one ending and starts the first step, and taps reach Next, which
 * moves on or hides everything again. The current step and its start time are the state the
 * methods share. Arrange derives fades, positions and hint from them each frame, so nothing is
 * animated by stored progress, and jumping ahead only means moving the start time back.
 */
#include "UI/Game/EndingSequence.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/RectMask.h"
#include "Engine/Widgets/RectTransform.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SceneCatalog.h"
#include "UI/SafeAreaFitter.h"
#include "UI/SceneStage.h"
#include "UI/Theme.h"

#include <algorithm>
#include <cmath>

namespace Quietwick::UI {

namespace {

namespace Palette = Theme::Palette;
using Theme::Space::Margin;

constexpr float EndingTitleType = 96;
constexpr float HintHeight = 72;
constexpr float Bottom = 56;
// Alpha of the flat shade over the whole picture. The illustration needs none, since the
// LowerShade gradient already darkens the part under its text; the credits pass over more of the
// picture and get an even 200 of 255.
constexpr std::uint8_t IllustrationShade = 0;
constexpr std::uint8_t CreditsShade = 200;

// Dark from the middle of the screen down, where the title and the lines are set.
std::optional<Engine::Picture> LowerShade() {
    constexpr int Rows = 64;
    auto pixels = std::make_shared<Engine::ImageRgba8>(1, Rows);
    for (int y = 0; y < Rows; ++y) {
        // Clear down to 35% of the height, then a linear ramp to full strength at 75%. Row 22
        // (0.349) still gives 0, row 23 (0.365) gives alpha 9, and from row 48 on it stays at 235.
        const float t = std::clamp((static_cast<float>(y) / (Rows - 1) - 0.35f) / 0.4f, 0.0f, 1.0f);
        std::uint8_t* p = &pixels->pixels[static_cast<std::size_t>(y) * 4];
        p[0] = 5;
        p[1] = 8;
        p[2] = 13;
        p[3] = static_cast<std::uint8_t>(std::lround(235.0f * t));
    }
    return Engine::Picture{"ending-shade", 1, Rows, std::move(pixels)};
}

// Where the credits' bottom edge rests above the bottom of their view.
float RestingBottom(float view, float block) {
    // A block of 600 in a view of 1000 rests at 200, which centres it; a block of 1400 would give
    // -200 and is held at 0, so its last lines stay visible.
    return std::max((view - block) / 2.0f, 0.0f);
}

// Scales the colour's own alpha, so a translucent colour never ends up more opaque than it was. t
// may lie outside 0 to 1: a negative one, for a fade not yet begun, gives full transparency.
Engine::Color Faded(Engine::Color color, double t) {
    color.a = static_cast<std::uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * color.a));
    return color;
}

} // namespace

// Splits at the first full-width colon only, so a later one stays in the title. The colon takes
// several bytes in UTF-8, hence the skip by Colon.size() rather than 1. A name without one becomes
// the title whole, under the general kicker.
std::pair<std::string, std::string> EndingSequence::SplitName(std::string_view name) {
    constexpr std::string_view Colon = "：";
    const auto at = name.find(Colon);
    if (at == std::string_view::npos) {
        return {"结局", std::string(name)};
    }
    return {std::string(name.substr(0, at)), std::string(name.substr(at + Colon.size()))};
}

bool EndingSequence::Still() const {
    return Systems::ReaderSettingsService::Load(Engine().Preferences()).reducedMotion;
}

// Calling it again restarts from the illustration. staging may be null and is read only during
// this call.
void EndingSequence::Play(std::string_view endingName, const Systems::EndingStaging* staging) {
    if (!root) {
        return;
    }
    std::optional<Engine::Picture> shown;
    if (stage) {
        shown = staging ? stage->ScenePicture(staging->picture) : std::nullopt;
        // Reached without staging, and also when the staged picture cannot be had: the scene on
        // screen stands in for both.
        if (!shown) {
            shown = stage->ScenePicture(stage->CurrentScene());
        }
    }
    if (picture) {
        picture->SetPicture(std::move(shown));
    }
    if (stage && stage->sceneChanged && staging) {
        stage->sceneChanged(staging->picture); // the ending's own sound, where it has one
    }
    const auto [kind, name] = SplitName(endingName);
    if (kicker) {
        kicker->SetText(kind);
    }
    if (title) {
        title->SetText(name);
    }
    if (closing) {
        std::string lines;
        if (staging) {
            for (const std::string& line : staging->closing) {
                lines += (lines.empty() ? "" : "\n") + line;
            }
        }
        closing->SetText(lines);
        // The text size is read here and not in Arrange, so a change made while the sequence is
        // showing takes effect at the next Play. It must be set before Arrange measures the
        // labels.
        const Systems::TextSize size =
            Systems::TextSizeOf(Systems::GameSettingsService::Load(Engine().Preferences()),
                                Systems::ReaderSettingsService::Load(Engine().Preferences()));
        closing->SetFontSize(Theme::Type::BodyAt(size));
        if (hint) {
            hint->SetFontSize(Theme::Type::CaptionAt(size));
        }
        if (credits) {
            credits->SetFontSize(Theme::Type::BodyAt(size));
        }
    }
    root->SetActive(true);
    _step = Step::Illustration;
    _stepStart = Engine().RealtimeSinceStartup();
    // Arranged at once with an elapsed time of 0, so the texts start out transparent instead of
    // showing a frame of the previous state.
    Arrange(_stepStart);
}

void EndingSequence::Next() {
    switch (_step) {
    case Step::Illustration:
        _step = Step::Credits;
        _stepStart = Engine().RealtimeSinceStartup();
        Arrange(_stepStart);
        break;
    case Step::Credits:
        // A first tap while the credits roll lets them finish at once; the next goes on.
        if (!CreditsDone()) {
            // Puts the start so far in the past that the elapsed time is about 1e9 seconds.
            // CreditsDone and Arrange then both see a finished roll, with no separate flag for a
            // skip.
            _stepStart = -1.0e9;
            Arrange(Engine().RealtimeSinceStartup());
            break;
        }
        _step = Step::Hidden;
        if (root) {
            root->SetActive(false);
        }
        break;
    case Step::Hidden:
        break;
    }
}

bool EndingSequence::CreditsDone() const {
    if (_step != Step::Credits || !credits) {
        return _step == Step::Hidden;
    }
    if (Still()) {
        return true;
    }
    const Engine::GameObject* safe = credits->Object().Parent();
    if (safe == nullptr) {
        return true;
    }
    const double travel = Engine().RealtimeSinceStartup() - _stepStart;
    const float height =
        Engine::RectTransform::ScreenRect(*safe, Engine::RectTransform::CanvasRect(Engine())).height;
    // Distance covered against distance needed: the block starts a full height below the edge, so
    // that height is added to the resting position. With a view of 1000 and a block of 600 that is
    // 200 + 600 = 800 pixels, about 8.9 seconds at 90 a second.
    return travel * CreditsSpeed >=
           RestingBottom(height, credits->PreferredHeight()) + credits->PreferredHeight();
}

void EndingSequence::Update() {
    if (_step != Step::Hidden) {
        Arrange(Engine().RealtimeSinceStartup());
    }
}

// Needs all six objects checked here, while picture and shade are optional. Any step but
// Illustration is laid out as credits, so callers keep it from running once the step is Hidden.
void EndingSequence::Arrange(double now) {
    if (!root || !title || !closing || !kicker || !hint || !credits) {
        return;
    }
    const bool still = Still();
    // Reduced motion is treated as a very long elapsed time, which brings every fade below to its
    // end.
    const double t = still ? 1.0e9 : now - _stepStart;
    Engine::GameObject* safe = title->Object().Parent();
    if (safe == nullptr) {
        return;
    }
    const float height =
        Engine::RectTransform::ScreenRect(*safe, Engine::RectTransform::CanvasRect(Engine())).height;
    const bool illustration = _step == Step::Illustration;
    for (Engine::Label* label : {kicker.Get(), title.Get(), closing.Get()}) {
        label->Object().SetActive(illustration);
    }
    credits->Object().SetActive(!illustration);
    if (shade) {
        shade->SetColor({5, 8, 13, illustration ? IllustrationShade : CreditsShade});
    }
    hint->SetText(illustration ? "轻触继续" : (CreditsDone() ? "轻触查看档案" : "轻触跳过"));
    Theme::BottomBand(hint->Object(), Bottom, HintHeight, Margin);
    if (illustration) {
        // Bottom up: the hint, the closing lines, the title, the kind of ending.
        float bottom = Bottom + HintHeight + Theme::Space::Large;
        // Without closing lines both their height and the gap above them drop out, so the title
        // moves down to just above the hint.
        const float lines = closing->Text().empty() ? 0.0f : closing->PreferredHeight();
        Theme::BottomBand(closing->Object(), bottom, lines, Margin);
        bottom += lines + (lines > 0 ? Theme::Space::Large : 0.0f);
        const float titleHeight = std::max(title->PreferredHeight(), EndingTitleType * 1.3f);
        Theme::BottomBand(title->Object(), bottom, titleHeight, Margin);
        bottom += titleHeight + Theme::Space::Small;
        Theme::BottomBand(kicker->Object(), bottom, 64, Margin);
        title->SetColor(Faded(Palette::Text, t / 0.6));
        kicker->SetColor(Faded(Palette::Sign, t / 0.6));
        // The title and kicker take 0.6 seconds from the start; these lines wait 0.8 and then take
        // 0.8 more, so they are half visible at 1.2 and complete at 1.6.
        closing->SetColor(Faded(Palette::TextDim, (t - LinesDelay) / 0.8));
    } else {
        // The roll rises from below and comes to rest in the middle, or with its end in view
        // when it is taller than the screen.
        const float block = credits->PreferredHeight();
        const float rest = RestingBottom(height, block);
        const float rise = static_cast<float>(std::min(t * CreditsSpeed, 1.0e6));
        // At first the block's top touches the view's bottom edge, out of sight. With a block of
        // 600 and a rest of 200, its bottom is at -600 at the start, -150 after 5 seconds, and
        // stops at 200.
        Theme::BottomBand(credits->Object(), still ? rest : std::min(-block + rise, rest), block, Margin);
    }
}

EndingSequence& BuildEndingSequence(Engine::GameObject& canvas, std::string_view safeAreaName) {
    (void)safeAreaName;
    Engine::GameObject& root = canvas.CreateChild("EndingSequence");
    Theme::Fill(root);
    Engine::Image& backdrop = root.AddComponent<Engine::Image>();
    backdrop.SetColor(Palette::Night);
    auto& tap = root.AddComponent<Engine::Button>();

    Engine::GameObject& art = root.CreateChild("Illustration");
    Theme::Fill(art);
    auto& layer = art.AddComponent<Engine::PictureLayer>();
    layer.SetFit(Engine::PictureLayer::Fit::Cover);
    layer.SetFocus(SceneStage::PictureFocus);
    Engine::GameObject& lower = root.CreateChild("LowerShade");
    Theme::Fill(lower);
    auto& lowerLayer = lower.AddComponent<Engine::PictureLayer>();
    lowerLayer.SetFit(Engine::PictureLayer::Fit::Stretch);
    lowerLayer.SetPicture(LowerShade());
    Engine::GameObject& dim = root.CreateChild("Shade");
    Theme::Fill(dim);
    Engine::Image& shade = dim.AddComponent<Engine::Image>();
    // Lies over the root's button, so it must let taps through for Next to be reached.
    shade.SetBlocksTaps(false);

    Engine::GameObject& safe = root.CreateChild("EndingSafe");
    Theme::Fill(safe);
    safe.AddComponent<SafeAreaFitter>();
    Engine::Label& kicker = Theme::Text(safe, "KindText", "", Theme::Type::Caption, Palette::Sign,
                                        Engine::TextAlignment::BottomLeft);
    Engine::Label& title =
        Theme::Text(safe, "TitleText", "", EndingTitleType, Palette::Text, Engine::TextAlignment::BottomLeft);
    title.SetLineSpacing(1.15f);
    title.SetRichText(false);
    Engine::Label& closing = Theme::Text(safe, "ClosingText", "", Theme::Type::Body, Palette::TextDim,
                                         Engine::TextAlignment::TopLeft);
    closing.SetLineSpacing(1.4f);
    closing.SetRichText(false);
    // The roll rises from behind the hint's band, never over it.
    Engine::GameObject& creditsView = safe.CreateChild("CreditsView");
    Theme::Fill(creditsView, 0, 0, 0, Bottom + HintHeight + Theme::Space::Small);
    creditsView.AddComponent<Engine::RectMask>();
    Engine::Label& credits = Theme::Text(creditsView, "CreditsText", std::string(EndingSequence::CreditsText),
                                         Theme::Type::Body, Palette::Text, Engine::TextAlignment::Center);
    credits.SetLineSpacing(1.35f);
    credits.SetRichText(false);
    Theme::Place(credits.Object(), {0, 0}, {1, 0}, {Margin, 0}, {-Margin, 0});
    Engine::Label& hint = Theme::Text(safe, "HintText", "", Theme::Type::Caption, Palette::TextDim,
                                      Engine::TextAlignment::Center);
    // Only the side margins matter here; Arrange sets the heights. The credits are left out
    // because they sit in their own masked view.
    for (Engine::Label* label : {&kicker, &title, &closing, &hint}) {
        Theme::Place(label->Object(), {0, 0}, {1, 0}, {Margin, 0}, {-Margin, 0});
    }

    Engine::GameObject& controllerObject = root.CreateChild("EndingController");
    auto& sequence = controllerObject.AddComponent<EndingSequence>();
    sequence.root = root;
    sequence.picture = layer;
    sequence.shade = shade;
    sequence.kicker = kicker;
    sequence.title = title;
    sequence.closing = closing;
    sequence.credits = credits;
    sequence.hint = hint;
    Theme::OnClick(tap, Engine::Ref<EndingSequence>(sequence), &EndingSequence::Next);
    root.SetActive(false);
    // stage is still unbound: the caller sets it before Play, or the ending has neither a picture
    // nor its scene's sound.
    return sequence;
}

} // namespace Quietwick::UI
