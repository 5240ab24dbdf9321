/*
 * Checks a sound cue map in three stages: its own format, the clips it names against those
 * rendered on disk, and its node keys against the nights. LintSoundCues gathers all of it in one
 * list, and stops after the first stage when the map does not parse, because the later ones read
 * the parsed cues. Problems are addressed by JSON pointer, and a JsonSourceMap scanned from the
 * same text turns each pointer into a position. The clip sets arrive as an argument, in the form
 * ReadSoundClipIds returns; without them the clip stage shrinks to one note.
 */
#include "Lint/SoundCueLint.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"
#include "Systems/SoundCueMap.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace Quietwick::Tools {

namespace {

// Makes a key usable as one step of a JSON pointer: "a/b~c" becomes "a~1b~0c". Each character is
// handled once, so the tilde of a fresh "~1" is not escaped again.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// The night a node id belongs to: the number after its "N" marker ("N03_open" is 3).
std::optional<int> NightOfNode(std::string_view id) {
    // The size test comes first because the others read up to id[3]. Exactly two digits are
    // needed: "N3_open" gives none.
    if (id.size() < 4 || id[0] != 'N' || id[3] != '_' || id[1] < '0' || id[1] > '9' || id[2] < '0' ||
        id[2] > '9')
        return std::nullopt;
    return (id[1] - '0') * 10 + (id[2] - '0');
}

// Node ids of one night file, or none when it does not read as JSON with nodes.
std::optional<std::set<std::string, std::less<>>> NodeIds(std::string_view text) {
    Base::JsonDocument document;
    std::string error;
    if (!Base::JsonDocument::TryParse(text, document, error) || !document.Root().IsObject())
        return std::nullopt;
    const Base::JsonValue nodes = document.Root().Object().Find("nodes");
    // No result, rather than an empty set: the caller then leaves the night's keys alone, where an
    // empty set would make every one of them an error.
    if (!nodes.IsArray())
        return std::nullopt;
    std::set<std::string, std::less<>> ids;
    for (const Base::JsonValue node : nodes.Array()) {
        if (!node.IsObject())
            continue;
        const Base::JsonValue id = node.Object().Find("id");
        if (id.IsString())
            ids.emplace(id.String());
    }
    return ids;
}

} // namespace

std::optional<SoundClipIds> ReadSoundClipIds(const std::string& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error))
        return std::nullopt;
    SoundClipIds ids;
    const std::pair<const char*, std::set<std::string, std::less<>>*> folders[] = {
        {"ambience", &ids.ambience}, {"effects", &ids.effects}, {"music", &ids.music}};
    for (const auto& [folder, set] : folders) {
        const std::filesystem::path path = std::filesystem::path(directory) / folder;
        // A missing subfolder leaves its set empty, so each id of that kind is later reported.
        // Only a missing top folder gives none, which turns the clip checks off.
        if (!std::filesystem::is_directory(path, error))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            // The id is the file name without its extension, so rain.ogg and rain.wav are the same
            // clip "rain". The comparison is case-sensitive.
            if (entry.path().extension() == ".ogg" || entry.path().extension() == ".wav")
                set->insert(entry.path().stem().string());
        }
    }
    return ids;
}

std::vector<LintFinding> LintSoundCues(const std::string& file, std::string_view text,
                                       const std::vector<StorySource>& nights,
                                       const std::optional<SoundClipIds>& clips) {
    std::vector<LintFinding> findings;
    JsonSourceMap map;
    SourcePosition syntaxError;
    const bool scanned = map.TryScan(text, syntaxError);
    const auto add = [&](const std::string& pointer, FindingSeverity severity, std::string message) {
        std::string at = pointer;
        std::optional<SourcePosition> position;
        // Climbs from the pointer towards the root until a position is known, so a finding about
        // an absent member lands on its nearest parent that exists: "/scenes" falls back to "".
        // Pointers must be empty or hold a slash, since erase throws at npos.
        while (!(position = map.ValuePosition(at)) && !at.empty())
            at.erase(at.rfind('/'));
        findings.push_back(
            LintFinding{file, position.value_or(SourcePosition{}), severity, std::move(message)});
    };
    const auto addAtKey = [&](const std::string& pointer, FindingSeverity severity, std::string message) {
        if (auto position = map.KeyPosition(pointer))
            findings.push_back(LintFinding{file, *position, severity, std::move(message)});
        else
            add(pointer, severity, std::move(message));
    };

    Systems::SoundCueMap cues;
    std::vector<Systems::SoundCueIssue> issues;
    const bool parsed = Systems::TryParseSoundCueMap(text, cues, issues);
    for (const auto& issue : issues) {
        // When the text is not JSON, an issue without a pointer is shown where the scan broke off
        // instead of at the root.
        if (!scanned && issue.pointer.empty()) {
            findings.push_back(LintFinding{file, syntaxError, FindingSeverity::Error, issue.message});
            continue;
        }
        if (issue.error)
            add(issue.pointer, FindingSeverity::Error, issue.message);
        else // an unknown key: shown at the key
            addAtKey(issue.pointer, FindingSeverity::Warning, issue.message);
    }
    // A map that parsed may still have left warnings above; they stay in the list and the checks
    // go on.
    if (!parsed)
        return findings;

    // Clip ids against what the build rendered.
    if (!clips) {
        findings.push_back(
            LintFinding{file,
                        {},
                        FindingSeverity::Note,
                        "clip ids are not checked: no rendered Sound folder (--sound-clips DIR)"});
    } else {
        const auto check = [&](const std::string& pointer, const std::string& id,
                               const std::set<std::string, std::less<>>& known, const char* kind,
                               bool allowNone) {
            // An empty id asks for nothing. The NoMusic word passes only where allowNone is set,
            // which is for nights and nodes, not for the title.
            if (id.empty() || (allowNone && id == Systems::SoundCueMap::NoMusic) || known.contains(id))
                return;
            add(pointer, FindingSeverity::Error, std::string("no ") + kind + " clip \"" + id + "\"");
        };
        check("/title", cues.title, clips->music, "music", false);
        for (const auto& [id, scene] : cues.scenes) {
            check("/scenes/" + Escape(id) + "/ambience", scene.ambience, clips->ambience, "ambience", false);
            // Rain is looked up among the ambience clips; SoundClipIds has no set of its own for
            // it.
            check("/scenes/" + Escape(id) + "/rain", scene.rain, clips->ambience, "ambience", false);
        }
        for (const auto& [number, night] : cues.nights)
            check("/nights/" + std::to_string(number) + "/music", night.music, clips->music, "music", true);
        for (const auto& [id, node] : cues.nodes) {
            const std::string at = "/nodes/" + Escape(id);
            check(at + "/music", node.music, clips->music, "music", true);
            for (std::size_t i = 0; i < node.cues.size(); ++i) {
                const std::string& cue = node.cues[i];
                // Synthesized cues have no file, so they must not reach the clip check, which
                // would call them missing.
                if (std::find(std::begin(SynthesizedCueIds), std::end(SynthesizedCueIds), cue) ==
                    std::end(SynthesizedCueIds))
                    check(at + "/cues/" + std::to_string(i), cue, clips->effects, "effect", false);
            }
        }
    }

    // The game falls back to the counter's sound for a scene it does not know.
    if (!cues.Scene("store_counter"))
        add("/scenes", FindingSeverity::Error, "the default scene \"store_counter\" has no entry");

    // Node keys against the nights.
    std::map<int, std::set<std::string, std::less<>>> nodesByNight;
    for (std::size_t i = 0; i < nights.size(); ++i) {
        // An empty file name marks a night that was not given. Its slot still counts, so that
        // index i stays night i + 1.
        if (nights[i].file.empty())
            continue;
        if (auto ids = NodeIds(nights[i].text))
            nodesByNight.emplace(static_cast<int>(i) + 1, std::move(*ids));
        const int number = static_cast<int>(i) + 1;
        if (!cues.nights.contains(number))
            add("/nights", FindingSeverity::Warning,
                "night " + std::to_string(number) + " has no entry: it plays no music of its own");
    }
    for (const auto& [id, node] : cues.nodes) {
        const std::string at = "/nodes/" + Escape(id);
        const auto night = NightOfNode(id);
        if (!night) {
            addAtKey(at, FindingSeverity::Error,
                     "\"" + Base::Text::EscapeControlCharacters(id) +
                         "\" is not a node id (no night marker N00_)");
            continue;
        }
        // Three outcomes: a night not given or not readable is not in the map and its key passes;
        // a known night must hold the id. With nights 1 to 3 given, "N05_open" is not looked up.
        const auto ids = nodesByNight.find(*night);
        if (ids != nodesByNight.end() && !ids->second.contains(id))
            addAtKey(at, FindingSeverity::Error,
                     "no node \"" + Base::Text::EscapeControlCharacters(id) + "\" in night " +
                         std::to_string(*night));
        // Runs for keys of nights not given too, since it looks only at the entry itself.
        if (node.cues.empty() && node.music.empty() && !node.rain && !node.hush)
            addAtKey(at, FindingSeverity::Warning, "the entry asks for nothing");
    }
    return findings;
}

} // namespace Quietwick::Tools
