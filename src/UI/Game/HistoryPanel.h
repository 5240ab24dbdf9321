#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/ScrollView.h"
#include "Engine/Widgets/Widget.h"
#include "Systems/ReaderSettings.h"
#include "Systems/ReadingHistory.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

class PrototypeAudioController;

// The history panel over the game screen: the lines read in this run, newest at the bottom,
// each under its speaker, the choice taken after a line as a row of its own, and a night's
// title where the night begins. Text is the dialogue box's, markup applied, at the player's
// text size. A line with a voice clip (marked ▶) replays it when tapped, with its speaker's
// voice profile; the story does not move.
class HistoryPanel : public Engine::ComponentOf<HistoryPanel> {
public:
    static constexpr const char* RowPrefix = "Row_"; // rows are Row_0 (oldest) .. Row_{n-1}

    Engine::Ref<Engine::GameObject> panel;   // what Open shows and Close hides
    Engine::Ref<Engine::GameObject> content; // the scroll view's content, parent of the rows
    Engine::Ref<Engine::ScrollView> scroll;
    Engine::Ref<Engine::GameObject> emptyNote;
    Engine::Ref<PrototypeAudioController> prototypeAudio;
    // Node ids with a clip under "Voice/", listed afresh at every Open: voices may arrive
    // while the game runs (the web fetches each night's package when it is played).
    std::set<std::string, std::less<>> voicedNodes;
    static std::set<std::string, std::less<>> VoicedNodes(Engine::Runtime& runtime);

    // Lays the entries out as rows and shows the panel scrolled to its end.
    void Open(const std::vector<Systems::HistoryEntry>& entries, Systems::TextSize textSize);
    // Hides the panel; a voice it replayed stops.
    void Close();
    bool IsOpen() const { return panel && panel->ActiveSelf(); }

    // The row's line through its voice clip, the way the dialogue box played it (profile
    // and text speed); false for a row without one.
    bool Replay(std::size_t row);
    std::size_t RowCount() const { return _entries.size(); }

protected:
    void OnDestroy() override { ReleaseReplay(); }

private:
    void ClearRows();
    void ReleaseReplay();

    std::vector<Systems::HistoryEntry> _entries;
    std::vector<Engine::Ref<Engine::GameObject>> _rows;
    Engine::AudioClip _replayClip; // held while the replay plays
};

// A widget for the dialogue box: a drag upward or the wheel turned away from the player
// asks for the history.
class HistoryPull : public Engine::ComponentOf<HistoryPull, Engine::Widget> {
public:
    static constexpr float PullDistance = 96.0f; // reference pixels upward

    std::function<void()> pulled;

    bool TakesDrags() const override { return true; }
    void DragBegin(Engine::Vector2 point) override;
    void DragMove(Engine::Vector2 point) override;
    void DragEnd(Engine::Vector2 point) override;
    bool Wheel(float notches) override;

private:
    void Pull();

    float _startY{0.0f};
    bool _dragging{false};
    bool _pulled{false};
};

// Builds the panel as a full-screen overlay under `canvas`, fitted to the safe area through
// a child named `safeAreaName`, hidden, and returns its component (on the overlay object):
//   <canvas>/HistoryPanel/<safe area>/Card/{Body/Content/Row_0.., Empty, CloseButton}
// A line row holds Speaker, Text and, when voiced, Voice; the others a Text.
HistoryPanel& BuildHistoryPanel(Engine::GameObject& canvas, std::string_view safeAreaName);

} // namespace Quietwick::UI
