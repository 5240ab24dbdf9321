#include "Systems/StagingMap.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"
#include "Systems/SceneCatalog.h"

#include <algorithm>
#include <set>

namespace Quietwick::Systems {

namespace {

using Core::JsonObject;
using Core::JsonType;
using Core::JsonValue;

// Every fault names the place as a JSON pointer, as the story tools do.
struct Reader {
    std::string& error;

    bool Fail(const std::string& where, const std::string& what) {
        error = "scenes.json " + (where.empty() ? std::string("/") : where) + ": " + what;
        return false;
    }

    bool Expect(JsonValue value, JsonType type, const char* name, const std::string& where) {
        if (value.IsAbsent() || value.Type() != type) {
            return Fail(where, std::string("needs ") + name +
                                   (value.IsAbsent() ? "" : std::string(", not ") + value.TypeName()));
        }
        return true;
    }

    bool Unknown(const JsonObject& object, std::initializer_list<std::string_view> known,
                 const std::string& where) {
        for (const auto& member : object) {
            if (std::find(known.begin(), known.end(), member.key) == known.end()) {
                return Fail(where + "/" + std::string(member.key), "is not a field of the staging map");
            }
        }
        return true;
    }

    bool Scene(JsonValue value, const std::string& where, std::string& scene) {
        if (!Expect(value, JsonType::String, "a scene id", where)) {
            return false;
        }
        scene = std::string(value.String());
        if (!SceneCatalog::IsScene(scene)) {
            return Fail(where, "\"" + scene + "\" is no scene");
        }
        return true;
    }

    bool ReadAtmosphere(JsonValue value, const std::string& where, Atmosphere& atmosphere) {
        if (!Expect(value, JsonType::Object, "an object", where)) {
            return false;
        }
        const JsonObject object = value.Object();
        if (!Unknown(object, {"rain", "flicker", "headlights", "lightsDie"}, where)) {
            return false;
        }
        atmosphere = Atmosphere{};
        if (const JsonValue rain = object.Find("rain"); !rain.IsAbsent()) {
            if (!Expect(rain, JsonType::String, "\"none\", \"light\" or \"heavy\"", where + "/rain")) {
                return false;
            }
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
        return Boolean(object, "flicker", where, atmosphere.flicker) &&
               Boolean(object, "headlights", where, atmosphere.headlights) &&
               Boolean(object, "lightsDie", where, atmosphere.lightsDie);
    }

    bool Boolean(const JsonObject& object, std::string_view key, const std::string& where, bool& flag) {
        const JsonValue value = object.Find(key);
        if (value.IsAbsent()) {
            return true;
        }
        if (!Expect(value, JsonType::Boolean, "true or false", where + "/" + std::string(key))) {
            return false;
        }
        flag = value.Boolean();
        return true;
    }

    bool Text(JsonValue value, const std::string& where, std::string& text) {
        if (!Expect(value, JsonType::String, "a text", where)) {
            return false;
        }
        text = std::string(value.String());
        if (Core::Text::IsBlank(text)) {
            return Fail(where, "is blank");
        }
        return true;
    }

    bool ReadNode(JsonValue value, const std::string& where, NodeStaging& node) {
        if (value.IsString()) { // a bare scene id
            std::string scene;
            if (!Scene(value, where, scene)) {
                return false;
            }
            node.scene = scene;
            return true;
        }
        if (!Expect(value, JsonType::Object, "a scene id or an object", where)) {
            return false;
        }
        const JsonObject object = value.Object();
        if (!Unknown(object, {"scene", "pose", "atmosphere"}, where)) {
            return false;
        }
        if (const JsonValue scene = object.Find("scene"); !scene.IsAbsent()) {
            std::string id;
            if (!Scene(scene, where + "/scene", id)) {
                return false;
            }
            node.scene = id;
        }
        if (const JsonValue pose = object.Find("pose");
            !pose.IsAbsent() && !Text(pose, where + "/pose", node.pose)) {
            return false;
        }
        if (const JsonValue atmosphere = object.Find("atmosphere"); !atmosphere.IsAbsent()) {
            Atmosphere read;
            if (!ReadAtmosphere(atmosphere, where + "/atmosphere", read)) {
                return false;
            }
            node.atmosphere = read;
        }
        if (!node.scene && node.pose.empty() && !node.atmosphere) {
            return Fail(where, "sets nothing");
        }
        return true;
    }

    bool ReadNight(JsonValue value, const std::string& where, NightStaging& night) {
        if (!Expect(value, JsonType::Object, "an object", where)) {
            return false;
        }
        const JsonObject object = value.Object();
        if (!Unknown(object, {"night", "title", "scene", "atmosphere", "nodes"}, where)) {
            return false;
        }
        switch (Core::ReadJsonInt32(object.Find("night"), night.night)) {
        case Core::JsonInt32::Read:
            if (night.night < 1) {
                return Fail(where + "/night", "needs a night number from 1");
            }
            break;
        default:
            return Fail(where + "/night", "needs a night number from 1");
        }
        if (!Text(object.Find("title"), where + "/title", night.title) ||
            !Scene(object.Find("scene"), where + "/scene", night.defaultScene)) {
            return false;
        }
        if (const JsonValue atmosphere = object.Find("atmosphere");
            !atmosphere.IsAbsent() &&
            !ReadAtmosphere(atmosphere, where + "/atmosphere", night.defaultAtmosphere)) {
            return false;
        }
        const JsonValue nodes = object.Find("nodes");
        if (nodes.IsAbsent()) {
            return true;
        }
        if (!Expect(nodes, JsonType::Object, "an object of node ids", where + "/nodes")) {
            return false;
        }
        for (const auto& member : nodes.Object()) {
            const std::string at = where + "/nodes/" + std::string(member.key);
            if (night.nodes.contains(member.key)) {
                return Fail(at, "names the node a second time");
            }
            NodeStaging node;
            if (!ReadNode(member.value, at, node)) {
                return false;
            }
            night.nodes.emplace(std::string(member.key), std::move(node));
        }
        return true;
    }

    bool ReadEnding(JsonValue value, const std::string& where, EndingStaging& ending) {
        if (!Expect(value, JsonType::Object, "an object", where)) {
            return false;
        }
        const JsonObject object = value.Object();
        if (!Unknown(object, {"picture", "closing"}, where) ||
            !Text(object.Find("picture"), where + "/picture", ending.picture)) {
            return false;
        }
        const JsonValue closing = object.Find("closing");
        if (!Expect(closing, JsonType::Array, "an array of lines", where + "/closing")) {
            return false;
        }
        std::size_t index = 0;
        for (const JsonValue line : closing.Array()) {
            std::string text;
            if (!Text(line, where + "/closing/" + std::to_string(index++), text)) {
                return false;
            }
            ending.closing.push_back(std::move(text));
        }
        if (ending.closing.empty()) {
            return Fail(where + "/closing", "needs at least one line");
        }
        return true;
    }
};

} // namespace

bool StagingMap::TryParse(std::string_view json, StagingMap& map, std::string& error) {
    map = StagingMap{};
    Core::JsonDocument document;
    std::string parseError;
    if (!Core::JsonDocument::TryParse(json, document, parseError)) {
        error = "scenes.json: " + parseError;
        return false;
    }
    Reader reader{error};
    const JsonValue root = document.Root();
    if (!reader.Expect(root, JsonType::Object, "an object", "")) {
        return false;
    }
    const JsonObject object = root.Object();
    if (!reader.Unknown(object, {"schemaVersion", "nights", "endings"}, "")) {
        return false;
    }
    std::int32_t version = 0;
    if (Core::ReadJsonInt32(object.Find("schemaVersion"), version) != Core::JsonInt32::Read || version != 1) {
        return reader.Fail("/schemaVersion", "needs 1");
    }
    StagingMap read;
    const JsonValue nights = object.Find("nights");
    if (!reader.Expect(nights, JsonType::Array, "an array", "/nights")) {
        return false;
    }
    std::set<std::int32_t> seen;
    std::size_t index = 0;
    for (const JsonValue value : nights.Array()) {
        const std::string where = "/nights/" + std::to_string(index++);
        NightStaging night;
        if (!reader.ReadNight(value, where, night)) {
            return false;
        }
        if (!seen.insert(night.night).second) {
            return reader.Fail(where + "/night", "night " + std::to_string(night.night) + " is staged twice");
        }
        read._nights.push_back(std::move(night));
    }
    if (const JsonValue endings = object.Find("endings"); !endings.IsAbsent()) {
        if (!reader.Expect(endings, JsonType::Object, "an object of ending node ids", "/endings")) {
            return false;
        }
        for (const auto& member : endings.Object()) {
            const std::string where = "/endings/" + std::string(member.key);
            if (read._endings.contains(member.key)) {
                return reader.Fail(where, "names the ending a second time");
            }
            EndingStaging ending;
            if (!reader.ReadEnding(member.value, where, ending)) {
                return false;
            }
            read._endings.emplace(std::string(member.key), std::move(ending));
        }
    }
    map = std::move(read);
    return true;
}

const NightStaging* StagingMap::Night(std::int32_t night) const {
    const auto found =
        std::find_if(_nights.begin(), _nights.end(), [&](const NightStaging& n) { return n.night == night; });
    return found == _nights.end() ? nullptr : &*found;
}

const EndingStaging* StagingMap::Ending(std::string_view nodeId) const {
    const auto found = _endings.find(nodeId);
    return found == _endings.end() ? nullptr : &found->second;
}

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
        staging.pose = node->second.pose;
    }
    return staging;
}

std::string_view RainName(Rain rain) {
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
