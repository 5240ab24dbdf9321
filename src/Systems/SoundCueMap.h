#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

// What a place sounds like: its ambience bed and which rain it hears (on the glass from
// inside, or open air). Empty ids are silence.
struct SoundScene {
    std::string ambience;
    std::string rain;
};

// A night's defaults: the music of its calm stretches and its rain at the start.
struct SoundNight {
    std::string music;
    float rain{0}; // 0 dry .. 1 downpour
};

// What a story node asks of the sound when it is first shown. Music and rain hold until a
// later node changes them; a hush lasts for its node.
struct SoundNode {
    std::vector<std::string> cues; // effects played once, in order
    std::string music;             // a piece id, "none" for silence, empty: unchanged
    std::optional<float> rain;
    bool hush{false}; // the ambience falls nearly silent: the missing sound is the effect
};

// The sound of the story, read from narrative/sounds.json: scene ids to ambience, nights
// to their music, node ids to cues. Ids are only read here; the lint checks them against
// the rendered clips and the nights.
struct SoundCueMap {
    static constexpr std::string_view NoMusic = "none";
    static constexpr std::string_view AssetPath = "narrative/sounds.json";
    // The menu's music when the map is not there yet (on the web it comes with the nights).
    static constexpr std::string_view DefaultTitle = "title";

    std::string title; // the menu's music
    std::map<std::string, SoundScene, std::less<>> scenes;
    std::map<int, SoundNight> nights;
    std::map<std::string, SoundNode, std::less<>> nodes;

    const SoundNode* Node(std::string_view nodeId) const;    // null when it has no cue
    const SoundScene* Scene(std::string_view sceneId) const; // null for an unknown scene
    SoundNight Night(int night) const;                       // defaults when absent
};

// One fault in the file, at a JSON pointer ("/nodes/N01_phone/cues/0").
struct SoundCueIssue {
    std::string pointer;
    std::string message;
    bool error{true}; // false: a warning (an unknown key); the entry is still read
};

// Reads what it can: a wrong entry is left out and reported, the rest is kept. False when
// the text is not a JSON object at all.
bool TryParseSoundCueMap(std::string_view text, SoundCueMap& map, std::vector<SoundCueIssue>& issues);

} // namespace Quietwick::Systems
