/*
 * Shows a reader's history as rows in a scrolling overlay and replays a line's voice when its row
 * is tapped. BuildHistoryPanel makes the overlay hidden; Open then drops the old rows, copies the
 * entries and builds one row for each, so a row's index is also its entry's index in Replay.
 * HistoryList stacks the rows by the heights that HistoryRow works out. A replayed clip is held
 * until the next replay or Close lets it go. HistoryPull stands apart from the panel and turns an
 * upward drag or wheel turn into a call of its handler.
 */
#include "UI/Game/HistoryPanel.h"

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "UI/PrototypeAudioController.h"
#include "UI/Theme.h"

#include <algorithm>

namespace Quietwick::UI {

namespace {

using Engine::GameObject;
using Engine::TextAlignment;
using Systems::HistoryEntry;
namespace Palette = Theme::Palette;
namespace Space = Theme::Space;

constexpr float RowGap = 12;
// Also the top offset of the voice mark, which keeps the mark level with the speaker's name; a
// Line row that changed its own top would have to move the mark too.
constexpr float RowPadding = 20;
constexpr float SpeakerGap = 10; // between the speaker's name and the line, at every text size
constexpr float ChoiceIndent = 56;
// Used twice for a voiced line: as the width of the mark, and as extra right inset so that the
// text never runs under it.
constexpr float VoiceMarkWidth = 72;
// The rows leave the scroll indicator a lane of its own on the right.
constexpr float IndicatorLane = Engine::ScrollView::IndicatorInset + Engine::ScrollView::IndicatorWidth + 4;

// One row: an optional speaker line above the text, padded; as tall as its text.
class HistoryRow : public Engine::ComponentOf<HistoryRow, Engine::Widget> {
public:
    Engine::Ref<Engine::Label> speaker;
    Engine::Ref<Engine::Label> text;
    float top{RowPadding}; // padding above and below
    float left{Space::Medium};
    float right{Space::Medium};

    // Must add up the same parts as Arrange, or the text gets more or less room than it asked for.
    // A missing speaker or text counts as nothing.
    float PreferredHeight() const override {
        return 2 * top + SpeakerBand() + (text ? text->PreferredHeight() : 0.0f);
    }
    // The speaker's line as tall as its size makes it, and the gap below it.
    float SpeakerBand() const { return speaker ? speaker->PreferredHeight() + SpeakerGap : 0.0f; }
    // Works down from the row's top edge. With top 20, a speaker 30 high and a text 50 high, the
    // band is 40 and the row 130: the name takes 20 to 50, the text starts at 60 and ends 20 above
    // the bottom, which leaves it exactly 50.
    void Arrange() override {
        float y = top;
        if (speaker) {
            const float band = SpeakerBand();
            if (auto* rect = speaker->GetComponent<Engine::RectTransform>())
                rect->Place({0, 1}, {1, 1}, {left, -y - band + SpeakerGap}, {-right, -y});
            y += band;
        }
        if (text) {
            if (auto* rect = text->GetComponent<Engine::RectTransform>())
                rect->Place({0, 0}, {1, 1}, {left, top}, {-right, -y});
        }
    }
};

// Stacks the rows on the scroll view's content, each as tall as it asks.
class HistoryList : public Engine::ComponentOf<HistoryList, Engine::Widget> {
public:
    // The gap goes between rows only: rows of 100 and 60 give 100 + 12 + 60 = 172, and an empty
    // list gives 0.
    float PreferredHeight() const override {
        float total = 0;
        bool first = true;
        ForEachRow([&](Engine::RectTransform&, const HistoryRow& row) {
            total += row.PreferredHeight() + (first ? 0.0f : RowGap);
            first = false;
        });
        return total;
    }
    // Offsets run downward from the content's top, so they are negative: rows of 100 and 60 lie at
    // 0 to -100 and -112 to -172, which ends where PreferredHeight says.
    void Arrange() override {
        float y = 0;
        ForEachRow([&](Engine::RectTransform& rect, const HistoryRow& row) {
            const float height = row.PreferredHeight();
            rect.Place({0, 1}, {1, 1}, {0, -y - height}, {-IndicatorLane, -y});
            y += height + RowGap;
        });
    }

private:
    // Shared by measuring and placing, so that both count the same children in the same order.
    template <class Visit>
    void ForEachRow(Visit visit) const {
        for (std::size_t i = 0; i < Object().ChildCount(); ++i) {
            GameObject& child = Object().Child(i);
            // A destroyed row may still be among the children when Open has just replaced the
            // rows; counting it would leave a hole in the list.
            if (child.IsDestroyed() || !child.ActiveSelf())
                continue;
            auto* rect = child.GetComponent<Engine::RectTransform>();
            const auto* row = child.GetComponent<HistoryRow>();
            if (rect != nullptr && row != nullptr)
                visit(*rect, *row);
        }
    }
};

Engine::Label& RowText(GameObject& row, std::string name, std::string_view text, float size,
                       Engine::Color color, TextAlignment alignment = TextAlignment::TopLeft) {
    Engine::Label& label = Theme::Text(row, std::move(name), text, size, color, alignment);
    label.SetLineSpacing(1.3f);
    return label;
}

} // namespace

// Node ids are the file names without their extension, cut at the last dot: "a.b.ogg" gives "a.b".
// A name without a dot or with nothing before it is skipped, the extension must be in lower case,
// and a node with both a .wav and an .ogg appears once.
std::set<std::string, std::less<>> HistoryPanel::VoicedNodes(Engine::Runtime& runtime) {
    std::set<std::string, std::less<>> ids;
    for (const std::string& name : runtime.Service<Engine::AssetLoader>().List("Voice")) {
        const auto dot = name.find_last_of('.');
        if (dot == std::string::npos || dot == 0) {
            continue;
        }
        const std::string_view extension = std::string_view(name).substr(dot);
        if (extension == ".wav" || extension == ".ogg") {
            ids.insert(name.substr(0, dot));
        }
    }
    return ids;
}

// Needs panel and content, else it changes nothing; emptyNote and scroll may be left unbound.
void HistoryPanel::Open(const std::vector<HistoryEntry>& entries, Systems::TextSize textSize) {
    if (!panel || !content) {
        return;
    }
    ClearRows();
    // A copy, so that the indices held by the click handlers keep their meaning while the panel is
    // up, even if the caller's list grows.
    _entries = entries;
    // Listed again at each opening; the rows' marks and the check in Replay both go by this one
    // set.
    voicedNodes = VoicedNodes(Engine());
    const float body = Theme::Type::BodyAt(textSize);
    const float caption = Theme::Type::CaptionAt(textSize);
    const Engine::Ref<HistoryPanel> self(this);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const HistoryEntry& entry = _entries[i];
        GameObject& row = content->CreateChild(RowPrefix + std::to_string(i));
        // Across the content now, so that its labels measure at their width; the list gives
        // it its height.
        Theme::Place(row, {0, 1}, {1, 1}, {0, 0}, {-IndicatorLane, 0});
        auto& layout = row.AddComponent<HistoryRow>();
        switch (entry.kind) {
        case HistoryEntry::Kind::NightTitle: {
            layout.top = Space::Large;
            layout.text = RowText(row, "Text", entry.text, caption, Palette::Sign, TextAlignment::Top);
            // A strip 2 high, from 16 to 18 above the row's bottom edge.
            GameObject& rule = Theme::Panel(row, "Rule", Palette::SurfaceEdge);
            Theme::Place(rule, {0, 0}, {1, 0}, {Space::Medium, 16}, {-Space::Medium, 18});
            break;
        }
        case HistoryEntry::Kind::Choice:
            layout.top = Space::Small;
            layout.left = ChoiceIndent;
            layout.text = RowText(row, "Text", "› " + entry.text, body, Palette::Fluorescent);
            break;
        case HistoryEntry::Kind::Line: {
            const bool voiced = voicedNodes.contains(entry.nodeId);
            if (voiced) {
                // The whole row is the tap target; it looks like a quiet button.
                auto& face = row.AddComponent<Engine::Image>();
                face.SetColor(Palette::Raised);
                face.SetCornerRadius(Space::Corner);
                auto& button = row.AddComponent<Engine::Button>();
                button.SetColors({{255, 255, 255, 255}, {200, 206, 214, 255}, {255, 255, 255, 255}});
                // Captures the index and a Ref rather than the entry itself, because the next Open
                // replaces the entries; the Ref is tested before use in case the panel is gone.
                button.AddClickHandler([self, i] {
                    if (self) {
                        self->Replay(i);
                    }
                });
                Engine::Label& mark =
                    Theme::Text(row, "Voice", "▶", caption, Palette::Fluorescent, TextAlignment::Right);
                mark.SetDecorative(true);
                Theme::Place(mark.Object(), {1, 1}, {1, 1},
                             {-Space::Medium - VoiceMarkWidth, -RowPadding - 52},
                             {-Space::Medium, -RowPadding});
            }
            Engine::Label& speaker = RowText(row, "Speaker", entry.speaker, caption, Palette::TextDim);
            // The name stays on one line, so the speaker's band does not grow in a narrow row.
            speaker.SetWrapping(false);
            layout.speaker = speaker;
            layout.right = voiced ? Space::Medium + VoiceMarkWidth : Space::Medium;
            layout.text = RowText(row, "Text", entry.text, body, Palette::Text);
            break;
        }
        }
        // Comes after the switch because it uses the insets and labels set there. The row has no
        // height yet; this pass gives the labels their width, which the height of wrapped text
        // depends on.
        layout.Arrange();
        _rows.emplace_back(row);
    }
    if (emptyNote) {
        emptyNote->SetActive(_entries.empty());
    }
    panel->SetActive(true);
    if (scroll) {
        // Measured first: the newest line is at the bottom, where the dialogue box was.
        scroll->Arrange();
        scroll->ScrollToEnd();
    }
}

// The voice is stopped only if a replay is held, so closing the panel without one leaves other
// dialogue audio alone. Stopping comes before releasing, so that the clip is not given back while
// it plays. The rows stay until the next Open.
void HistoryPanel::Close() {
    if (!_replayClip.IsEmpty()) {
        if (prototypeAudio) {
            prototypeAudio->StopDialogueVoice();
        }
        ReleaseReplay();
    }
    if (panel) {
        panel->SetActive(false);
    }
}

// True means that the clip was loaded and is now held, even if no prototypeAudio is bound to play
// it. An index out of range, a title, a choice or an unvoiced line returns false before the
// current replay is touched.
bool HistoryPanel::Replay(std::size_t row) {
    if (row >= _entries.size() || _entries[row].kind != HistoryEntry::Kind::Line ||
        !voicedNodes.contains(_entries[row].nodeId)) {
        return false;
    }
    const HistoryEntry& entry = _entries[row];
    ReleaseReplay();
    const std::optional<Engine::AudioClip> clip =
        Engine().Service<Engine::AssetLoader>().LoadAudioClip("Voice", entry.nodeId);
    // The earlier clip is already released here, so a failed load leaves none held.
    if (!clip.has_value() || clip->IsEmpty()) {
        return false;
    }
    _replayClip = *clip;
    if (prototypeAudio) {
        // The shown speaker picks the same profile as the node's own (a blank one is the
        // narrator's either way).
        const float multiplier =
            Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
        // The speed is read from the preferences for each replay, so a changed setting counts from
        // the next tap.
        prototypeAudio->PlayDialogueVoice(_replayClip, entry.speaker, multiplier);
    }
    return true;
}

// One replayed clip at most is held, as the screen holds one line's.
void HistoryPanel::ReleaseReplay() {
    if (!_replayClip.IsEmpty()) {
        Engine().Service<Engine::AssetLoader>().Release(_replayClip);
        _replayClip = {};
    }
}

// Rows and entries go together, since a row's index is only valid for the entries it was built
// from.
void HistoryPanel::ClearRows() {
    for (const Engine::Ref<GameObject>& row : _rows) {
        if (row) {
            row->Destroy();
        }
    }
    _rows.clear();
    _entries.clear();
}

void HistoryPull::DragBegin(Engine::Vector2 point) {
    _startY = point.y;
    _dragging = true;
    _pulled = false;
}

// Fires at most once per drag, and measures from where the drag began: a finger that starts at 300
// and first sinks to 250 must still reach 300 + PullDistance.
void HistoryPull::DragMove(Engine::Vector2 point) {
    // y grows upward: a finger moving up the screen.
    if (_dragging && !_pulled && point.y - _startY >= PullDistance) {
        _pulled = true;
        Pull();
    }
}

// The release point counts as a last move, so a quick flick that crosses the distance only at its
// end still pulls.
void HistoryPull::DragEnd(Engine::Vector2 point) {
    DragMove(point);
    _dragging = false;
}

// Only a positive turn pulls, once however many notches it has. The result says whether the turn
// was used, and it is true even with no handler set.
bool HistoryPull::Wheel(float notches) {
    if (notches <= 0.0f) {
        return false;
    }
    Pull();
    return true;
}

void HistoryPull::Pull() {
    if (pulled) {
        pulled();
    }
}

// Leaves prototypeAudio for the caller to bind; without it a replay makes no sound.
HistoryPanel& BuildHistoryPanel(GameObject& canvas, std::string_view safeAreaName) {
    Theme::OverlayOptions look;
    look.safeAreaName = safeAreaName;
    GameObject& card = Theme::Overlay(canvas, "HistoryPanel", "历史", look);
    GameObject& overlay = Theme::OverlayOf(card);
    auto& history = overlay.AddComponent<HistoryPanel>();
    // The whole overlay, not just the card, is what Open and Close switch on and off.
    history.panel = overlay;

    Engine::ScrollView* scroll = nullptr;
    GameObject& content = Theme::ScrollArea(card, "Body", &scroll);
    // The side margin is smaller by Space::Medium because the rows add that inset themselves; a
    // line's text then starts at CardPadding, level with the empty note.
    Theme::Fill(*content.Parent(), Space::CardPadding - Space::Medium, Theme::CardContentTop,
                Space::CardPadding - Space::Medium, Theme::CardButtonBand);
    content.AddComponent<HistoryList>();
    history.content = content;
    history.scroll = scroll;

    Engine::Label& empty = Theme::Text(card, "Empty", "还没有读过的台词。", Theme::Type::Body,
                                       Palette::TextDim, TextAlignment::TopLeft);
    Theme::Fill(empty.Object(), Space::CardPadding, Theme::CardContentTop, Space::CardPadding,
                Theme::CardButtonBand);
    empty.Object().SetActive(false);
    history.emptyNote = empty.Object();

    Engine::Button& close = Theme::MakeButton(card, "CloseButton", "返回", Theme::ButtonStyle::Secondary);
    Theme::BottomBand(close.Object(), Space::CardPadding, Space::TapHeight, Space::CardPadding);
    Theme::OnClick(close, Engine::Ref<HistoryPanel>(history), &HistoryPanel::Close);
    overlay.SetActive(false);
    return history;
}

} // namespace Quietwick::UI
