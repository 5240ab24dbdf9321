/*
 * Turns the source label's text into one child row per parsed line and stacks the rows from the
 * top down. Arrange runs on every update: it calls Rebuild when the text, the font size, a note or
 * the heading changed, and it measures and places the rows only after that or when the width
 * changed. Rebuild creates the rows without placing them, so they have no final position until
 * Arrange goes on. The pass ends by setting `_height`, which PreferredHeight reports, and by
 * stretching the paper to it.
 */
#include "UI/Game/SettlementReceipt.h"

#include "Base/Text.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/RectTransform.h"
#include "UI/Theme.h"

#include <algorithm>

namespace Quietwick::UI {

namespace {

using Engine::GameObject;
using Engine::TextAlignment;

constexpr float PaperPadding = 44;
constexpr float LineGap = 14;
constexpr float RuleHeight = 28; // the rule and the room around it
constexpr float TitleScale = 1.4f;
constexpr float NoteScale = 0.9f;

// Strips spaces only, not tabs. The result is a view into the caller's text and lives no longer
// than that text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

float Measure(Engine::Label& label) {
    // The layout is forced so that the height belongs to the width the label was just given.
    label.ForceLayout();
    return label.PreferredHeight();
}

} // namespace

// For example "Shift\n\nSales  120\n" gives the title "Shift", a rule and the item "Sales" with
// the figure "120"; the empty piece after the last line break becomes a rule that is dropped at
// the end. The first line is the title even when it is blank, so an empty text still gives one
// line.
std::vector<SettlementReceipt::Line> SettlementReceipt::Parse(std::string_view text) {
    std::vector<Line> lines;
    bool first = true;
    std::size_t start = 0;
    while (start <= text.size()) {
        // On the last line find returns npos, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        Line line;
        if (first) {
            line.kind = Line::Kind::Title;
            line.text = Trim(raw);
            first = false;
        } else if (Base::Text::IsBlank(raw)) {
            // Two empty lines make one rule.
            if (!lines.empty() && lines.back().kind == Line::Kind::Rule) {
                // `start` has already moved on, so passing over the end test below cannot loop
                // forever: after the last line it is one past the size.
                continue;
            }
            line.kind = Line::Kind::Rule;
        } else if (const std::size_t gap = Trim(raw).find("  "); gap != std::string_view::npos) {
            // Trimmed before the search, so an indented paragraph is not taken for an item. In
            // "Sales    120" the gap is at 5: the label is the first five characters and the rest,
            // trimmed, is the figure.
            const std::string_view trimmed = Trim(raw);
            line.kind = Line::Kind::Item;
            line.text = Trim(trimmed.substr(0, gap));
            line.figure = Trim(trimmed.substr(gap));
        } else {
            line.kind = Line::Kind::Paragraph;
            line.text = Trim(raw);
        }
        lines.push_back(std::move(line));
        if (end == text.size()) {
            break;
        }
    }
    while (!lines.empty() && lines.back().kind == Line::Kind::Rule) {
        lines.pop_back();
    }
    return lines;
}

void SettlementReceipt::Awake() {
    _source = GetComponent<Engine::Label>();
    if (_source) {
        _source->SetEnabled(false); // the receipt draws its text
    }
    // The paper is as long as the receipt, not the view it scrolls in.
    GameObject& paper = Theme::Panel(Object(), "Paper", Paper, 10);
    paper.GetComponent<Engine::Image>()->SetBlocksTaps(false);
    _paper = paper.GetComponent<Engine::RectTransform>();
}

// The old entry is erased first, so a label has at most one note. Rebuild compares the label
// exactly with the trimmed item text; two items with the same label would both show the note.
void SettlementReceipt::SetNote(std::string_view label, std::string_view note) {
    std::erase_if(_notes, [&](const auto& entry) { return entry.first == label; });
    if (!note.empty()) {
        _notes.emplace_back(std::string(label), std::string(note));
    }
    _notesChanged = true;
}

void SettlementReceipt::Rebuild() {
    // Goes backwards so that removing a child cannot shift those still to be visited. The paper is
    // spared because only Awake creates it.
    for (std::size_t i = Object().ChildCount(); i-- > 0;) {
        if (&Object().Child(i) != &_paper->Object()) {
            Object().Child(i).Destroy();
        }
    }
    // What the rows are built from is recorded here, so the next Arrange finds no difference and
    // leaves them alone.
    _built = _source ? _source->Text() : std::string();
    _builtSize = _source ? _source->FontSize() : Theme::Type::Body;
    _notesChanged = false;
    const float body = _builtSize;
    // A body size of 30 gives notes of 27, but never less than the caption size.
    const float note = std::max(Theme::Type::Caption, body * NoteScale);
    const bool paper = IsReceipt();
    const Engine::Color ink = paper ? Ink : Theme::Palette::Text;
    const Engine::Color inkDim = paper ? InkDim : Theme::Palette::TextDim;
    _paper->Object().SetActive(paper);
    int index = 0;
    if (!_header.empty()) {
        GameObject& row = Object().CreateChild("Header");
        row.AddComponent<Engine::RectTransform>();
        Theme::Text(row, "Text", _header, note, inkDim, TextAlignment::Top);
    }
    for (const Line& line : Parse(_built)) {
        GameObject& row = Object().CreateChild("Line_" + std::to_string(index++));
        row.AddComponent<Engine::RectTransform>();
        switch (line.kind) {
        case Line::Kind::Title:
            Theme::Text(row, "Text", line.text, body * TitleScale, ink, TextAlignment::Top);
            break;
        case Line::Kind::Rule: {
            GameObject& rule = Theme::Panel(row, "Rule", paper ? InkDim : Theme::Palette::SurfaceEdge);
            Theme::Place(rule, {0, 0.5f}, {1, 0.5f}, {0, -1.5f}, {0, 1.5f});
            break;
        }
        case Line::Kind::Item: {
            Theme::Text(row, "Text", line.text, body, ink, TextAlignment::TopLeft);
            Engine::Label& figure =
                Theme::Text(row, "Figure", line.figure, body, ink, TextAlignment::TopRight);
            // Kept on one line, so the width Arrange measures is that of the whole figure.
            figure.SetWrapping(false);
            const auto found = std::find_if(_notes.begin(), _notes.end(),
                                            [&](const auto& entry) { return entry.first == line.text; });
            if (found != _notes.end()) {
                Theme::Text(row, "Note", found->second, note, inkDim, TextAlignment::TopLeft);
            }
            break;
        }
        case Line::Kind::Paragraph:
            Theme::Text(row, "Text", line.text, body, ink, TextAlignment::TopLeft).SetLineSpacing(1.3f);
            break;
        }
    }
}

void SettlementReceipt::Arrange() {
    // Without a source Rebuild records an empty text, so this is stale once at most and then
    // settles.
    const bool stale =
        !_source ? !_built.empty() : _source->Text() != _built || _source->FontSize() != _builtSize;
    const bool rebuilt = stale || _notesChanged;
    if (rebuilt) {
        Rebuild();
    }
    // Measured again only when the text or the width changed, so a still receipt draws
    // nothing anew.
    const float width =
        Engine::RectTransform::ScreenRect(Object(), Engine::RectTransform::CanvasRect(Engine())).width;
    // `_arrangedWidth` starts at -1, which no real width equals, so the first pass always lays
    // out.
    if (!rebuilt && width == _arrangedWidth) {
        return;
    }
    _arrangedWidth = width;
    // Offsets are taken from the parent's top edge with y pointing up: a top of 10 and a height of
    // 20 give -30 and -10.
    const auto place = [](GameObject& object, float top, float height, float right) {
        object.GetComponent<Engine::RectTransform>()->Place({0, 1}, {1, 1}, {0, -top - height},
                                                            {-right, -top});
    };
    // The paper's margins; the card's own text needs none of its own.
    const float pad = IsReceipt() ? PaperPadding : 0.0f;
    float y = pad;
    for (std::size_t i = 0; i < Object().ChildCount(); ++i) {
        GameObject& row = Object().Child(i);
        // Rows that Rebuild has just destroyed can still be among the children; counting them
        // would leave gaps.
        if (row.IsDestroyed() || &row == &_paper->Object()) {
            continue;
        }
        auto* rect = row.GetComponent<Engine::RectTransform>();
        float height = RuleHeight;
        if (row.FindChild("Rule") == nullptr) {
            // Laid out first at a generous height, then placed as tall as the text came out.
            rect->Place({0, 1}, {1, 1}, {pad, -y - 2000}, {-pad, -y});
            height = 0;
            GameObject* text = row.FindChild("Text");
            GameObject* figure = row.FindChild("Figure");
            GameObject* note = row.FindChild("Note");
            float figureWidth = 0; // an item's label leaves its figure the right of the row
            if (figure != nullptr) {
                auto* label = figure->GetComponent<Engine::Label>();
                place(*figure, 0, 2000, 0);
                label->ForceLayout();
                // The figure is measured before the label because it decides where the label
                // wraps: a figure 80 wide keeps the label 104 away from the right edge.
                figureWidth = label->PreferredWidth() + 24;
            }
            if (text != nullptr) {
                place(*text, 0, 2000, figureWidth);
                height = Measure(*text->GetComponent<Engine::Label>());
                place(*text, 0, height, figureWidth);
            }
            if (figure != nullptr) {
                place(*figure, 0, height, 0);
            }
            if (note != nullptr) {
                // The note hangs 4 below the label. A label 30 high with a note 20 high makes a
                // row of 54.
                place(*note, height + 4, 2000, 0);
                const float noteHeight = Measure(*note->GetComponent<Engine::Label>());
                place(*note, height + 4, noteHeight, 0);
                height += 4 + noteHeight;
            }
        }
        rect->Place({0, 1}, {1, 1}, {pad, -y - height}, {-pad, -y});
        y += height + LineGap;
    }
    // The loop adds a gap after the last row too, so it is taken off again. Two rows of 50 and 30
    // on paper bring y to 152, and the height is 152 - 14 + 44 = 182.
    _height = y - LineGap + pad;
    _paper->Place({0, 1}, {1, 1}, {0, -_height}, {0, 0});
}

} // namespace Quietwick::UI
