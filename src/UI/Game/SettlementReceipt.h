#pragma once

#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Widget.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

// The end-of-night summary laid out from its text: the summary label on the same object
// holds the text (and is not drawn itself); its first line is the title, an empty line a
// rule, a line whose label and figure are set apart by two spaces or more an item with its
// figure flush right, and any other line a paragraph. Sizes follow the label's font size. A
// note may stand under an item. A settled night shows it as the store's shift receipt, on
// thermal paper under a heading; otherwise (an ending, a replay) it is the card's own text.
class SettlementReceipt : public Engine::ComponentOf<SettlementReceipt, Engine::Widget> {
public:
    // One line of a receipt as the text reads.
    struct Line {
        enum class Kind { Title, Rule, Item, Paragraph };
        Kind kind{Kind::Paragraph};
        std::string text;   // the item's label, or the whole line
        std::string figure; // an item's figure
        friend bool operator==(const Line&, const Line&) = default;
    };
    static std::vector<Line> Parse(std::string_view text);

    // The paper and its ink.
    static constexpr Engine::Color Paper{236, 231, 218, 255};
    static constexpr Engine::Color Ink{38, 34, 28, 255};
    static constexpr Engine::Color InkDim{92, 84, 72, 255};

    // A smaller line under the item `label` ("精神值": why it moved); empty removes it.
    void SetNote(std::string_view label, std::string_view note);
    void ClearNotes() {
        _notes.clear();
        _notesChanged = true;
    }
    // On the receipt's paper, with a small heading above the title; an empty heading is
    // the card's plain text again.
    void ShowAsReceipt(std::string_view header) {
        _header = header;
        _notesChanged = true;
    }
    bool IsReceipt() const { return !_header.empty(); }

    float PreferredHeight() const override { return _height; }
    void Arrange() override;

protected:
    void Awake() override;
    void Update() override { Arrange(); }
    int ExecutionOrder() const override { return 990; } // before the scroll view places it

private:
    void Rebuild();

    Engine::Ref<Engine::Label> _source;
    Engine::Ref<Engine::RectTransform> _paper;
    std::string _built;
    float _builtSize{0};
    std::vector<std::pair<std::string, std::string>> _notes;
    bool _notesChanged{false};
    std::string _header;
    float _height{0};
    float _arrangedWidth{-1};
};

} // namespace Quietwick::UI
