/*
 * Turns JSON text into tables of scene, night and node sounds, and answers lookups on them by id
 * or number. TryParseSoundCueMap walks the three sections in turn and passes their fields through
 * Reader, which adds faults and warnings to the caller's issue list instead of stopping. A scene,
 * night or node enters the map only after its fields have passed, so a bad one is missing rather
 * than half filled. The return value tells only whether the text was a JSON object; dropped
 * entries show in the issues alone.
 */
#include "Systems/SoundCueMap.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"

#include <cmath>
#include <initializer_list>

namespace Quietwick::Systems {

namespace {

using Base::JsonObject;
using Base::JsonValue;

// Ids name clip files: lower-case letters, digits and underscores only.
bool IsClipId(std::string_view id) {
    // An id of 64 characters passes and one of 65 fails. Empty is refused here, but ClipId lets it
    // through by a test of its own.
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// JSON pointer escaping of one key.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        // Escaping goes one character at a time, so a tilde just written is not escaped again:
        // "a/b~c" becomes "a~1b~0c".
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

class Reader {
public:
    explicit Reader(std::vector<SoundCueIssue>& issues) : _issues(issues) {}

    void Error(std::string pointer, std::string message) {
        _issues.push_back({std::move(pointer), std::move(message), true});
    }
    void Warn(std::string pointer, std::string message) {
        _issues.push_back({std::move(pointer), std::move(message), false});
    }

    // This only warns, so an entry with a misspelt key is still stored, without what that key was
    // meant to set.
    void KnownKeys(const JsonObject& object, const std::string& at,
                   std::initializer_list<std::string_view> keys) {
        for (const auto& member : object.DistinctMembers()) {
            bool known = false;
            for (std::string_view key : keys)
                known = known || member.key == key;
            if (!known)
                Warn(at + "/" + Escape(member.key),
                     "unknown key \"" + std::string(member.key) + "\" is ignored");
        }
    }

    // An optional clip id; false (with an error) when present and not one.
    bool ClipId(JsonValue value, const std::string& at, std::string& out, bool allowNone = false) {
        // Absence counts as success and leaves out untouched, so the field keeps its default.
        if (value.IsAbsent())
            return true;
        if (!value.IsString()) {
            Error(at, std::string("expected a clip id string, found ") + value.TypeName());
            return false;
        }
        const std::string_view id = value.String();
        // An empty string passes too, since the map uses it for silence or, in a node's music, for
        // no change. An effect must not be empty, so the cue loop tests for that before it calls
        // here.
        if (!(IsClipId(id) || (allowNone && id == SoundCueMap::NoMusic) || id.empty())) {
            Error(at, "\"" + Base::Text::EscapeControlCharacters(id) +
                          "\" is not a clip id (lower-case letters, digits and underscores)");
            return false;
        }
        out = std::string(id);
        return true;
    }

    bool Level(JsonValue value, const std::string& at, std::optional<float>& out) {
        if (value.IsAbsent())
            return true;
        // NaN compares false with both bounds and would slip through the range test alone, hence
        // isfinite. The bounds themselves, 0 and 1, are accepted.
        if (!value.IsNumber() || !std::isfinite(value.Number()) || value.Number() < 0 || value.Number() > 1) {
            Error(at, "expected a rain level from 0 to 1");
            return false;
        }
        out = static_cast<float>(value.Number());
        return true;
    }

private:
    std::vector<SoundCueIssue>& _issues;
};

} // namespace

const SoundNode* SoundCueMap::Node(std::string_view nodeId) const {
    // The map's std::less<> comparator lets find take the view without building a string. The
    // returned pointer aims into the map and holds only until that entry is removed or the map is
    // assigned again.
    const auto found = nodes.find(nodeId);
    return found == nodes.end() ? nullptr : &found->second;
}

const SoundScene* SoundCueMap::Scene(std::string_view sceneId) const {
    const auto found = scenes.find(sceneId);
    return found == scenes.end() ? nullptr : &found->second;
}

SoundNight SoundCueMap::Night(int night) const {
    // Returned by value, so an unlisted night gives empty music and rain 0, and callers need no
    // null check.
    const auto found = nights.find(night);
    return found == nights.end() ? SoundNight{} : found->second;
}

bool TryParseSoundCueMap(std::string_view text, SoundCueMap& map, std::vector<SoundCueIssue>& issues) {
    // The map is emptied first, so a failed call does not leave an earlier file's sounds in it.
    // The issues are only appended to, not cleared.
    map = SoundCueMap{};
    auto parsed = Base::JsonDocument::Parse(text);
    if (!parsed) {
        issues.push_back({"", parsed.Message(), true});
        return false;
    }
    const Base::JsonDocument& document = *parsed;
    if (!document.Root().IsObject()) {
        issues.push_back({"", "expected an object at the top", true});
        return false;
    }
    Reader read(issues);
    const JsonObject root = document.Root().Object();
    read.KnownKeys(root, "", {"schemaVersion", "title", "scenes", "nights", "nodes"});
    read.ClipId(root.Find("title"), "/title", map.title);

    if (const JsonValue scenes = root.Find("scenes"); !scenes.IsAbsent()) {
        if (!scenes.IsObject()) {
            read.Error("/scenes", "expected an object of scene ids");
        } else {
            for (const auto& [key, value] : scenes.Object().DistinctMembers()) {
                const std::string at = "/scenes/" + Escape(key);
                if (!value.IsObject()) {
                    read.Error(at, "expected an object with \"ambience\" and \"rain\"");
                    continue;
                }
                const JsonObject entry = value.Object();
                read.KnownKeys(entry, at, {"ambience", "rain"});
                SoundScene scene;
                // When ambience fails, rain is not checked, so only the first of two faults is
                // reported. Both must pass before the scene is stored.
                if (read.ClipId(entry.Find("ambience"), at + "/ambience", scene.ambience) &&
                    read.ClipId(entry.Find("rain"), at + "/rain", scene.rain))
                    map.scenes.emplace(std::string(key), std::move(scene));
            }
        }
    }

    if (const JsonValue nights = root.Find("nights"); !nights.IsAbsent()) {
        if (!nights.IsObject()) {
            read.Error("/nights", "expected an object of night numbers");
        } else {
            for (const auto& [key, value] : nights.Object().DistinctMembers()) {
                const std::string at = "/nights/" + Escape(key);
                // JSON keys are strings, so the night comes from text: "3" gives night 3, while
                // "0" and "three" are refused.
                const auto number = Base::Text::TryParseInt32(key);
                if (!number || *number < 1 || !value.IsObject()) {
                    read.Error(at, "expected a night number from 1 with an object");
                    continue;
                }
                const JsonObject entry = value.Object();
                read.KnownKeys(entry, at, {"music", "rain"});
                SoundNight night;
                std::optional<float> rain;
                if (read.ClipId(entry.Find("music"), at + "/music", night.music, true) &&
                    read.Level(entry.Find("rain"), at + "/rain", rain)) {
                    // A night without a rain level starts dry. A node keeps the optional instead,
                    // because there an absent level (unchanged) has to differ from an explicit 0.
                    night.rain = rain.value_or(0.0f);
                    map.nights.emplace(*number, std::move(night));
                }
            }
        }
    }

    if (const JsonValue nodes = root.Find("nodes"); !nodes.IsAbsent()) {
        if (!nodes.IsObject()) {
            read.Error("/nodes", "expected an object of node ids");
        } else {
            for (const auto& [key, value] : nodes.Object().DistinctMembers()) {
                const std::string at = "/nodes/" + Escape(key);
                if (!value.IsObject()) {
                    read.Error(at, "expected an object with \"cues\", \"music\", \"rain\" or \"hush\"");
                    continue;
                }
                const JsonObject entry = value.Object();
                read.KnownKeys(entry, at, {"cues", "music", "rain", "hush"});
                SoundNode node;
                // ok gathers the outcome of all four fields. Hush and cues are still checked after
                // music or rain has failed, so one pass can report several faults in a node.
                bool ok = read.ClipId(entry.Find("music"), at + "/music", node.music, true) &&
                          read.Level(entry.Find("rain"), at + "/rain", node.rain);
                if (const JsonValue hush = entry.Find("hush"); !hush.IsAbsent()) {
                    if (hush.Type() != Base::JsonType::Boolean) {
                        read.Error(at + "/hush", "expected true or false");
                        ok = false;
                    } else {
                        node.hush = hush.Boolean();
                    }
                }
                if (const JsonValue cues = entry.Find("cues"); !cues.IsAbsent()) {
                    if (!cues.IsArray()) {
                        read.Error(at + "/cues", "expected an array of effect ids");
                        ok = false;
                    } else {
                        std::size_t index = 0;
                        for (const JsonValue cue : cues.Array()) {
                            std::string id;
                            // The index advances for bad elements too, so the pointer gives the
                            // place in the file: the second cue of N01_phone is
                            // "/nodes/N01_phone/cues/1".
                            const std::string cueAt = at + "/cues/" + std::to_string(index++);
                            if (!cue.IsString() || cue.String().empty()) {
                                read.Error(cueAt, "expected an effect id");
                                ok = false;
                            } else if (read.ClipId(cue, cueAt, id)) {
                                node.cues.push_back(std::move(id));
                            } else {
                                ok = false;
                            }
                        }
                    }
                }
                // One bad cue drops the whole node, its music, rain and hush included, so a node
                // is never stored with part of its cues.
                if (ok)
                    map.nodes.emplace(std::string(key), std::move(node));
            }
        }
    }
    return true;
}

} // namespace Quietwick::Systems
