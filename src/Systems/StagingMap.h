#pragma once

#include "Base/Result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

// How hard it rains over a line: the engine draws the rain, the pictures never do.
enum class Rain : std::uint8_t { None, Light, Heavy };

// What moves over a scene's picture while a line is read.
struct Atmosphere {
    Rain rain{Rain::None};
    bool flicker{false};    // a failing tube stutters now and then
    bool headlights{false}; // a car's lights sweep across the glass
    bool lightsDie{false};  // the lights go out as the line opens and stay out

    friend bool operator==(const Atmosphere&, const Atmosphere&) = default;
};

// What a line stands on: a scene id (SceneCatalog), the portrait id shown in place of the
// node's own (a pose; empty: the node's portrait) and the atmosphere.
struct Staging {
    std::string scene;
    std::string pose;
    Atmosphere atmosphere;

    friend bool operator==(const Staging&, const Staging&) = default;
};

// A node the map names, with the fields it sets; the others come from the night.
struct NodeStaging {
    std::optional<std::string> scene;
    std::string pose;
    std::optional<Atmosphere> atmosphere;
};

struct NightStaging {
    std::int32_t night{0};
    std::string title; // the night's title card: 第N夜 and this
    std::string defaultScene;
    Atmosphere defaultAtmosphere;
    std::map<std::string, NodeStaging, std::less<>> nodes;
};

// How an ending is told once its last line is read: its illustration and its closing
// lines (what the story leaves unsaid, never the ending's own line again).
struct EndingStaging {
    std::string picture; // a picture id in the scenes folder
    std::vector<std::string> closing;
};

// The staging map (assets/narrative/scenes.json): which picture and atmosphere every line of
// every night shows. The nights stay as they are: the map keys its entries by node id, and
// a night's default covers every node it does not name.
class StagingMap {
public:
    // Reads the map; on failure the map is left empty and error says where and why. Scene
    // ids are checked against the catalogue here; node ids and pictures are the lint's
    // business, since the map must stay readable while a night is being rewritten.
    static Base::Result<StagingMap> Parse(std::string_view json);
    static bool TryParse(std::string_view json, StagingMap& map, std::string& error);

    const std::vector<NightStaging>& Nights() const { return _nights; }
    const NightStaging* Night(std::int32_t night) const;
    const std::map<std::string, EndingStaging, std::less<>>& Endings() const { return _endings; }
    const EndingStaging* Ending(std::string_view nodeId) const;

    // The staging of one node of a night: its entry over the night's defaults. A night the
    // map does not know stands in the default store.
    Staging Resolve(std::int32_t night, std::string_view nodeId) const;

    // The scene every night falls back to.
    static constexpr std::string_view FallbackScene = "store_counter";
    // The file the game and the lint read, beside the nights.
    static constexpr std::string_view AssetPath = "narrative/scenes";

private:
    std::vector<NightStaging> _nights;
    std::map<std::string, EndingStaging, std::less<>> _endings;
};

std::string_view RainName(Rain rain);

} // namespace Quietwick::Systems
