/*
 * Parses the story's staging from JSON and resolves which scene, atmosphere and pose a given night
 * and node show. Parse checks the top level and hands each night and ending to Reader, whose
 * helpers either fill in a value or return an error naming the place. The first fault ends the
 * whole parse, so the caller gets a complete map or an error. Night, Ending and Resolve then only
 * read the parsed tables, with Resolve laying a node's settings over its night's defaults.
 */
#include "Systems/StagingMap.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"
#include "Systems/SceneCatalog.h"

#include <algorithm>
#include <set>

namespace Quietwick::Systems {

namespace {

using Base::JsonObject;
using Base::JsonType;
using Base::JsonValue;

// Every fault names the place as a JSON pointer, as the story tools do.
struct Reader {
    static Base::Error Fail(const std::string& where, const std::string& what) {
        // An empty where is the document's root and is shown as "/". A blank title in the first
        // night reads "scenes.json /nights/0/title: is blank".
        return Base::Error{"scenes.json " + (where.empty() ? std::string("/") : where) + ": " + what};
    }

    // An absent value fails just as one of the wrong type does, which is how required fields are
    // enforced: callers pass the result of Find straight in. Optional fields have to be tested
    // with IsAbsent first.
    Base::Result<void> Expect(JsonValue value, JsonType type, const char* name, const std::string& where) {
        if (value.IsAbsent() || value.Type() != type) {
            return Fail(where, std::string("needs ") + name +
                                   (value.IsAbsent() ? "" : std::string(", not ") + value.TypeName()));
        }
        return {};
    }

    // An unlisted field is an error, not a warning, so a misspelt optional field stops the parse
    // instead of quietly leaving its default in place.
    Base::Result<void> Unknown(const JsonObject& object, std::initializer_list<std::string_view> known,
                               const std::string& where) {
        for (const auto& member : object) {
            if (std::find(known.begin(), known.end(), member.key) == known.end()) {
                return Fail(where + "/" + std::string(member.key), "is not a field of the staging map");
            }
        }
        return {};
    }

    Base::Result<void> Scene(JsonValue value, const std::string& where, std::string& scene) {
        QW_TRY(Expect(value, JsonType::String, "a scene id", where));
        // The id is stored before it is checked, so after a failure scene holds the refused id.
        // Callers return at once and drop it.
        scene = std::string(value.String());
        if (!SceneCatalog::IsScene(scene)) {
            return Fail(where, "\"" + scene + "\" is no scene");
        }
        return {};
    }

    Base::Result<void> ReadAtmosphere(JsonValue value, const std::string& where, Atmosphere& atmosphere) {
        QW_TRY(Expect(value, JsonType::Object, "an object", where));
        const JsonObject object = value.Object();
        QW_TRY(Unknown(object, {"rain", "flicker", "headlights", "lightsDie"}, where));
        // Fields left out take Atmosphere's own defaults, not the night's. A node's atmosphere
        // therefore replaces its night's as a whole: {"flicker": true} does not carry over the
        // night's "heavy" rain.
        atmosphere = Atmosphere{};
        if (const JsonValue rain = object.Find("rain"); !rain.IsAbsent()) {
            QW_TRY(Expect(rain, JsonType::String, "\"none\", \"light\" or \"heavy\"", where + "/rain"));
            const std::string_view name = rain.String();
            if (name == "none") {
                atmosphere.rain = Rain::None;
            } else if (name == "light") {
                atmosphere.rain = Rain::Light;
            } else if (name == "heavy") {
                atmosphere.rain = Rain::Heavy;
            } else {
                return Fail(where + "/rain",
                            "needs \"none\", \"light\" or \"heavy\", not \"" + std::string(name) + "\"");
            }
        }
        QW_TRY(Boolean(object, "flicker", where, atmosphere.flicker));
        QW_TRY(Boolean(object, "headlights", where, atmosphere.headlights));
        return Boolean(object, "lightsDie", where, atmosphere.lightsDie);
    }

    Base::Result<void> Boolean(const JsonObject& object, std::string_view key, const std::string& where,
                               bool& flag) {
        const JsonValue value = object.Find(key);
        // An absent flag is left as the caller set it, which in ReadAtmosphere is the default.
        if (value.IsAbsent()) {
            return {};
        }
        QW_TRY(Expect(value, JsonType::Boolean, "true or false", where + "/" + std::string(key)));
        flag = value.Boolean();
        return {};
    }

    Base::Result<void> Text(JsonValue value, const std::string& where, std::string& text) {
        QW_TRY(Expect(value, JsonType::String, "a text", where));
        text = std::string(value.String());
        // Refusing blank text keeps an empty string free to mean "not set", which the test of pose
        // in ReadNode relies on.
        if (Base::Text::IsBlank(text)) {
            return Fail(where, "is blank");
        }
        return {};
    }

    Base::Result<void> ReadNode(JsonValue value, const std::string& where, NodeStaging& node) {
        // The string "bus_stop" is short for {"scene": "bus_stop"}; both forms give the same
        // staging.
        if (value.IsString()) { // a bare scene id
            std::string scene;
            QW_TRY(Scene(value, where, scene));
            node.scene = scene;
            return {};
        }
        QW_TRY(Expect(value, JsonType::Object, "a scene id or an object", where));
        const JsonObject object = value.Object();
        QW_TRY(Unknown(object, {"scene", "pose", "atmosphere"}, where));
        if (const JsonValue scene = object.Find("scene"); !scene.IsAbsent()) {
            // The id is read into a local so that node.scene stays unset unless the id is good.
            // Resolve tells by that whether to keep the night's scene.
            std::string id;
            QW_TRY(Scene(scene, where + "/scene", id));
            node.scene = id;
        }
        if (const JsonValue pose = object.Find("pose"); !pose.IsAbsent())
            QW_TRY(Text(pose, where + "/pose", node.pose));
        if (const JsonValue atmosphere = object.Find("atmosphere"); !atmosphere.IsAbsent()) {
            Atmosphere read;
            QW_TRY(ReadAtmosphere(atmosphere, where + "/atmosphere", read));
            node.atmosphere = read;
        }
        // An entry such as {} would change nothing when resolved, so it is refused. Any one of the
        // three fields is enough.
        if (!node.scene && node.pose.empty() && !node.atmosphere) {
            return Fail(where, "sets nothing");
        }
        return {};
    }

    Base::Result<void> ReadNight(JsonValue value, const std::string& where, NightStaging& night) {
        QW_TRY(Expect(value, JsonType::Object, "an object", where));
        const JsonObject object = value.Object();
        QW_TRY(Unknown(object, {"night", "title", "scene", "atmosphere", "nodes"}, where));
        // Only the outcome Read lets the number be used. The other outcomes fall to the default
        // case and give the same message as a number below 1.
        switch (Base::ReadJsonInt32(object.Find("night"), night.night)) {
        case Base::JsonInt32::Read:
            if (night.night < 1) {
                return Fail(where + "/night", "needs a night number from 1");
            }
            break;
        default:
            return Fail(where + "/night", "needs a night number from 1");
        }
        QW_TRY(Text(object.Find("title"), where + "/title", night.title));
        QW_TRY(Scene(object.Find("scene"), where + "/scene", night.defaultScene));
        if (const JsonValue atmosphere = object.Find("atmosphere"); !atmosphere.IsAbsent())
            QW_TRY(ReadAtmosphere(atmosphere, where + "/atmosphere", night.defaultAtmosphere));
        const JsonValue nodes = object.Find("nodes");
        if (nodes.IsAbsent()) {
            return {};
        }
        QW_TRY(Expect(nodes, JsonType::Object, "an object of node ids", where + "/nodes"));
        for (const auto& member : nodes.Object()) {
            const std::string at = where + "/nodes/" + std::string(member.key);
            // JSON text can repeat a key, and emplace would silently keep the first entry, so a
            // repeat is reported before the node is read.
            if (night.nodes.contains(member.key)) {
                return Fail(at, "names the node a second time");
            }
            NodeStaging node;
            QW_TRY(ReadNode(member.value, at, node));
            night.nodes.emplace(std::string(member.key), std::move(node));
        }
        return {};
    }

    Base::Result<void> ReadEnding(JsonValue value, const std::string& where, EndingStaging& ending) {
        QW_TRY(Expect(value, JsonType::Object, "an object", where));
        const JsonObject object = value.Object();
        QW_TRY(Unknown(object, {"picture", "closing"}, where));
        QW_TRY(Text(object.Find("picture"), where + "/picture", ending.picture));
        const JsonValue closing = object.Find("closing");
        QW_TRY(Expect(closing, JsonType::Array, "an array of lines", where + "/closing"));
        std::size_t index = 0;
        for (const JsonValue line : closing.Array()) {
            std::string text;
            QW_TRY(Text(line, where + "/closing/" + std::to_string(index++), text));
            ending.closing.push_back(std::move(text));
        }
        // An empty array passes the type check and skips the loop, so it needs a test of its own.
        // The lines keep the order of the file.
        if (ending.closing.empty()) {
            return Fail(where + "/closing", "needs at least one line");
        }
        return {};
    }
};

} // namespace

bool StagingMap::TryParse(std::string_view json, StagingMap& map, std::string& error) {
    // Cleared before parsing, so a failure does not leave the previous map's contents in place.
    map = StagingMap{};
    return Base::TryUnpack(Parse(json), map, error);
}

Base::Result<StagingMap> StagingMap::Parse(std::string_view json) {
    auto document = Base::JsonDocument::Parse(json);
    if (!document)
        return Base::Error{"scenes.json: " + document.Message()};
    Reader reader;
    const JsonValue root = document->Root();
    QW_TRY(reader.Expect(root, JsonType::Object, "an object", ""));
    const JsonObject object = root.Object();
    QW_TRY(reader.Unknown(object, {"schemaVersion", "nights", "endings"}, ""));
    std::int32_t version = 0;
    // The version is settled before any night or ending is read. A value such as 2 gets the same
    // message as one that cannot be read as an integer.
    if (Base::ReadJsonInt32(object.Find("schemaVersion"), version) != Base::JsonInt32::Read || version != 1) {
        return reader.Fail("/schemaVersion", "needs 1");
    }
    StagingMap read;
    const JsonValue nights = object.Find("nights");
    QW_TRY(reader.Expect(nights, JsonType::Array, "an array", "/nights"));
    // Holds the night numbers met so far. Their uniqueness lets Night stop at its first match; the
    // order of nights and gaps between them do not matter.
    std::set<std::int32_t> seen;
    std::size_t index = 0;
    for (const JsonValue value : nights.Array()) {
        // The pointer uses the position in the array, not the night number: if night 3 comes
        // first, its faults are at "/nights/0".
        const std::string where = "/nights/" + std::to_string(index++);
        NightStaging night;
        QW_TRY(reader.ReadNight(value, where, night));
        if (!seen.insert(night.night).second) {
            return reader.Fail(where + "/night", "night " + std::to_string(night.night) + " is staged twice");
        }
        read._nights.push_back(std::move(night));
    }
    // Endings may be left out altogether, while "nights" must be present, though its array may be
    // empty.
    if (const JsonValue endings = object.Find("endings"); !endings.IsAbsent()) {
        QW_TRY(reader.Expect(endings, JsonType::Object, "an object of ending node ids", "/endings"));
        for (const auto& member : endings.Object()) {
            const std::string where = "/endings/" + std::string(member.key);
            if (read._endings.contains(member.key)) {
                return reader.Fail(where, "names the ending a second time");
            }
            EndingStaging ending;
            QW_TRY(reader.ReadEnding(member.value, where, ending));
            read._endings.emplace(std::string(member.key), std::move(ending));
        }
    }
    return read;
}

const NightStaging* StagingMap::Night(std::int32_t night) const {
    // A linear search, since the nights are kept in file order. The pointer aims into _nights and
    // holds only while the map lives and is not changed.
    const auto found =
        std::find_if(_nights.begin(), _nights.end(), [&](const NightStaging& n) { return n.night == night; });
    return found == _nights.end() ? nullptr : &*found;
}

const EndingStaging* StagingMap::Ending(std::string_view nodeId) const {
    const auto found = _endings.find(nodeId);
    return found == _endings.end() ? nullptr : &found->second;
}

// Starts from the fallback scene, then takes the night's defaults, then the node's own settings.
// If a night defaults to "store_counter" and a node names only "bus_stop", the result is
// "bus_stop" with the night's atmosphere. An unknown night gives the fallback scene, and an
// unknown node gives the night's defaults, so callers get a usable staging in both cases.
Staging StagingMap::Resolve(std::int32_t night, std::string_view nodeId) const {
    Staging staging;
    staging.scene = std::string(FallbackScene);
    const NightStaging* staged = Night(night);
    if (staged == nullptr) {
        return staging;
    }
    staging.scene = staged->defaultScene;
    staging.atmosphere = staged->defaultAtmosphere;
    if (const auto node = staged->nodes.find(nodeId); node != staged->nodes.end()) {
        if (node->second.scene) {
            staging.scene = *node->second.scene;
        }
        if (node->second.atmosphere) {
            staging.atmosphere = *node->second.atmosphere;
        }
        // Copied without a test because a night has no default pose: empty simply means that the
        // node names none.
        staging.pose = node->second.pose;
    }
    return staging;
}

std::string_view RainName(Rain rain) {
    // These names are the ones ReadAtmosphere accepts, so the two must change together. The
    // default case covers Rain::None and any value outside the enum.
    switch (rain) {
    case Rain::Light:
        return "light";
    case Rain::Heavy:
        return "heavy";
    default:
        return "none";
    }
}

} // namespace Quietwick::Systems
