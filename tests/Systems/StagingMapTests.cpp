/*
 * Checks how staging JSON is parsed and how a night's defaults and a node's entry combine into one
 * Staging. Both tests start from the valid sample in Map, read through Parsed. The first resolves
 * nodes with and without entries and looks up nights and endings; the second feeds TryParse one
 * faulty text at a time and expects a located message and an emptied map.
 */
#include "Systems/StagingMap.h"

#include <gtest/gtest.h>
#include <string>

using Quietwick::Systems::Atmosphere;
using Quietwick::Systems::Rain;
using Quietwick::Systems::Staging;
using Quietwick::Systems::StagingMap;

namespace {

// N01_stop uses the short form, a bare string that sets the scene; the other entries are objects.
// Night 2 has neither nodes nor an atmosphere, so it shows what a night yields without them.
constexpr const char* Map = R"({
  "schemaVersion": 1,
  "nights": [
    {"night": 1, "title": "第一夜的题目", "scene": "store_counter", "atmosphere": {"rain": "light"},
     "nodes": {
       "N01_stop": "bus_stop",
       "N01_dark": {"scene": "black"},
       "N01_pose": {"pose": "lin_qing_unhooded"},
       "N01_storm": {"scene": "dam_road", "atmosphere": {"rain": "heavy", "headlights": true}},
       "N01_dry": {"atmosphere": {"flicker": true, "lightsDie": true}}
     }},
    {"night": 2, "title": "二", "scene": "store_counter_dark"}
  ],
  "endings": {"N05_end": {"picture": "ending_bad_next_clerk", "closing": ["一行。", "又一行。"]}}
})";

StagingMap Parsed(const std::string& json) {
    StagingMap map;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. A failed parse is recorded and the map is still returned.
    EXPECT_TRUE(StagingMap::TryParse(json, map, error)) << error;
    return map;
}

} // namespace

TEST(StagingMap, AnEntrySetsOnlyWhatItNamesOverTheNightsDefaults) {
    const StagingMap map = Parsed(Map);
    struct Case {
        int night;
        const char* node;
        // Filled by position: scene, pose, then the atmosphere as rain, flicker, headlights,
        // lightsDie. Swapping two of the bool fields would still compile but change what the rows
        // below mean.
        Staging expected;
    } cases[] = {
        {1, "N01_unnamed", {"store_counter", "", {Rain::Light}}},
        {1, "N01_stop", {"bus_stop", "", {Rain::Light}}},
        {1, "N01_dark", {"black", "", {Rain::Light}}},
        {1, "N01_pose", {"store_counter", "lin_qing_unhooded", {Rain::Light}}},
        {1, "N01_storm", {"dam_road", "", {Rain::Heavy, false, true, false}}},
        // An atmosphere replaces the night's whole: a dry line inside a wet night.
        {1, "N01_dry", {"store_counter", "", {Rain::None, true, false, true}}},
        {2, "N01_stop", {"store_counter_dark", "", {}}}, // another night's key
        {7, "N07_x", {"store_counter", "", {}}},         // a night the map does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(map.Resolve(c.night, c.node), c.expected);
    }
    // Asserted first because the next line dereferences the pointer; the ending below is handled
    // the same way.
    ASSERT_NE(map.Night(1), nullptr);
    EXPECT_EQ(map.Night(1)->title, "第一夜的题目");
    ASSERT_NE(map.Ending("N05_end"), nullptr);
    EXPECT_EQ(map.Ending("N05_end")->picture, "ending_bad_next_clerk");
    EXPECT_EQ(map.Ending("N05_end")->closing, (std::vector<std::string>{"一行。", "又一行。"}));
    // Endings have their own ids: a node id, even one the map stages, finds none.
    EXPECT_EQ(map.Ending("N01_stop"), nullptr);
}

TEST(StagingMap, AFaultIsRefusedWithWhereAndWhyAndLeavesTheMapEmpty) {
    // Left without its closing brace so that a case can either append a "nodes" field or close it
    // with "}".
    const std::string night = R"({"night": 1, "title": "题", "scene": "store_counter")";
    // Puts the nights inside a valid outer object. rest follows the array, so it has to bring its
    // own leading comma.
    auto wrap = [](const std::string& nights, const std::string& rest = "") {
        return R"({"schemaVersion": 1, "nights": [)" + nights + "]" + rest + "}";
    };
    // error is only a fragment the message must contain. Paths count from 0, so the repeated night
    // 1 is reported at /nights/1, the second entry. The unclosed "{" is held only to the file name
    // prefix, leaving the wording after it open.
    struct Case {
        std::string json;
        const char* error;
    } cases[] = {
        {"[1]", "scenes.json /: needs an object, not array"},
        {"{", "scenes.json: "},
        {R"({"schemaVersion": 2, "nights": []})", "/schemaVersion: needs 1"},
        {R"({"schemaVersion": 1})", "/nights: needs an array"},
        {R"({"schemaVersion": 1, "nights": [], "extra": 1})", "/extra: is not a field"},
        {wrap(night + "}, " + night + "}"), "/nights/1/night: night 1 is staged twice"},
        {wrap(R"({"night": 0, "title": "题", "scene": "store_counter"})"),
         "/nights/0/night: needs a night number"},
        {wrap(R"({"night": 1, "title": " ", "scene": "store_counter"})"), "/nights/0/title: is blank"},
        {wrap(R"({"night": 1, "scene": "store_counter"})"), "/nights/0/title: needs a text"},
        {wrap(R"({"night": 1, "title": "题", "scene": "kitchen"})"),
         "/nights/0/scene: \"kitchen\" is no scene"},
        {wrap(night + R"(, "nodes": {"N01_a": "attic"}})"), "/nights/0/nodes/N01_a: \"attic\" is no scene"},
        {wrap(night + R"(, "nodes": {"N01_a": {}}})"), "/nights/0/nodes/N01_a: sets nothing"},
        {wrap(night + R"(, "nodes": {"N01_a": 3}})"), "/nights/0/nodes/N01_a: needs a scene id or an object"},
        {wrap(night + R"(, "nodes": {"N01_a": "bus_stop", "N01_a": "store_door"}})"),
         "/nights/0/nodes/N01_a: names the node a second time"},
        {wrap(night + R"(, "nodes": {"N01_a": {"atmosphere": {"rain": "drizzle"}}}})"),
         "/nights/0/nodes/N01_a/atmosphere/rain: needs \"none\", \"light\" or \"heavy\", not \"drizzle\""},
        {wrap(night + R"(, "nodes": {"N01_a": {"atmosphere": {"flicker": 1}}}})"),
         "/nights/0/nodes/N01_a/atmosphere/flicker: needs true or false, not number"},
        {wrap(night + R"(, "nodes": {"N01_a": {"atmosphere": {"fog": true}}}})"),
         "/nights/0/nodes/N01_a/atmosphere/fog: is not a field"},
        {wrap(night + "}", R"(, "endings": {"N05_e": {"picture": "p", "closing": []}})"),
         "/endings/N05_e/closing: needs at least one line"},
        {wrap(night + "}", R"(, "endings": {"N05_e": {"closing": ["一"]}})"),
         "/endings/N05_e/picture: needs a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts from a filled map, so the empty lists at the end show that a refused parse
        // cleared the old contents; with a new map they would prove nothing.
        StagingMap map = Parsed(Map);
        std::string error;
        EXPECT_FALSE(StagingMap::TryParse(c.json, map, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(map.Nights().empty());
        EXPECT_TRUE(map.Endings().empty());
    }
}
