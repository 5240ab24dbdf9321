/*
 * Feeds small sound maps to LintSoundCues and compares the findings, positions included, with
 * exact text. Lint() checks a map against one fixed night and a fixed set of clip ids, and Lines()
 * turns the findings into strings, so a failure shows the whole message. The last test leaves the
 * map out and checks how ReadSoundClipIds gathers those ids from a folder.
 */
#include "Lint/SoundCueLint.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Quietwick::Tools;

namespace {

constexpr std::string_view Night1 = R"({"schemaVersion": 1, "startNodeId": "N01_a", "nodes": [
    {"id": "N01_a", "speaker": "夜班记录", "text": "电话响了。"},
    {"id": "N01_b", "speaker": "夜班记录", "text": "门铃没有响。"}]})";

// Stands in for a rendered Sound folder, so the map tests touch no disk. Cases for clips "never
// rendered" work only while their ids stay out of these sets.
SoundClipIds Clips() {
    SoundClipIds clips;
    clips.ambience = {"store_night", "rain_glass"};
    clips.effects = {"phone_ring"};
    clips.music = {"title", "night1", "dread"};
    return clips;
}

// Passing std::nullopt for clips takes the path where no folder was rendered; leaving it out
// checks against Clips().
std::vector<LintFinding> Lint(std::string_view text, std::optional<SoundClipIds> clips = Clips()) {
    return LintSoundCues("sounds.json", text, {StorySource{"night1.json", Night1}}, clips);
}

// The findings as "LINE:COLUMN: severity: message" lines, to compare whole.
std::vector<std::string> Lines(const std::vector<LintFinding>& findings) {
    // The file name is left out of the line, since the tests here lint a single map.
    std::vector<std::string> lines;
    for (const auto& finding : findings)
        lines.push_back(std::to_string(finding.position.line) + ":" +
                        std::to_string(finding.position.column) + ": " + SeverityName(finding.severity) +
                        ": " + finding.message);
    return lines;
}

// A member without its surrounding braces, so that each test can wrap it and add further members.
// It holds the default scene "store_counter", whose absence is an error of its own.
constexpr std::string_view Scenes =
    R"("scenes": {"store_counter": {"ambience": "store_night", "rain": "rain_glass"}})";

} // namespace

// The music value "none" and the cue "doorbell" are not in Clips(), yet both must pass without a
// finding. N07_later belongs to night 7, which is not among the linted stories, so its node is not
// looked up.
TEST(SoundCueLint, AGoodMapHasNoFindings) {
    const std::string text = std::string(R"({"title": "title", )") + std::string(Scenes) + R"(,
  "nights": {"1": {"music": "night1", "rain": 0.2}},
  "nodes": {"N01_a": {"cues": ["phone_ring", "doorbell"], "music": "dread"}, "N01_b": {"hush": true, "music": "none"},
            "N07_later": {"cues": ["phone_ring"]}}})";
    EXPECT_EQ(Lines(Lint(text)), std::vector<std::string>{}) << "a night not linted is not checked";
}

TEST(SoundCueLint, EveryWrongIdAndKeyIsFoundWhereItIsWritten) {
    struct Case {
        const char* name;
        std::string nodes;
        std::string expected;
    };
    // Positions count from 1. The third line starts with two spaces and "nodes": {, 12 characters
    // in all, so an entry's key stands at column 13. After "N01_a": { its first inner key is at
    // column 23, and the first item of a "cues" list at column 32.
    const Case cases[] = {
        {"an effect that was never rendered", R"("N01_a": {"cues": ["phone_rnig"]})",
         R"(3:32: error: no effect clip "phone_rnig")"},
        {"music that was never rendered", R"("N01_a": {"music": "calm"})",
         R"(3:32: error: no music clip "calm")"},
        {"a node the night does not have", R"("N01_gone": {"cues": ["phone_ring"]})",
         R"(3:13: error: no node "N01_gone" in night 1)"},
        {"a key that is no node id", R"("phone": {"cues": ["phone_ring"]})",
         R"(3:13: error: "phone" is not a node id (no night marker N00_))"},
        {"an id that cannot name a file", R"("N01_a": {"cues": ["../phone"]})",
         R"(3:32: error: "../phone" is not a clip id (lower-case letters, digits and underscores))"},
        {"a rain level out of range", R"("N01_a": {"rain": 2})",
         R"(3:31: error: expected a rain level from 0 to 1)"},
        {"a cue that is no string", R"("N01_a": {"cues": [7]})", R"(3:32: error: expected an effect id)"},
        {"an unknown key", R"("N01_a": {"cue": ["phone_ring"]})",
         R"(3:23: warning: unknown key "cue" is ignored)"},
        {"an entry asking for nothing", R"("N01_b": {})", R"(3:13: warning: the entry asks for nothing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "{" + std::string(Scenes) +
                                 ",\n  \"nights\": {\"1\": {\"music\": \"night1\"}},\n" + "  \"nodes\": {" +
                                 c.nodes + "}}";
        const auto lines = Lines(Lint(text));
        ASSERT_FALSE(lines.empty());
        // Only the first finding is compared, so a case may give rise to more after it.
        EXPECT_EQ(lines.front(), c.expected);
    }
}

TEST(SoundCueLint, SceneNightAndFileFaults) {
    EXPECT_EQ(Lines(Lint(R"({"scenes": {"store_counter": {"ambience": "hum"}}, "nights": {"1": {}}})")),
              std::vector<std::string>{R"(1:43: error: no ambience clip "hum")"});
    // A missing scene has no place of its own, so the error points at the brace that opens
    // "scenes", column 12.
    EXPECT_EQ(Lines(Lint(R"({"scenes": {}, "nights": {"1": {}}})")),
              std::vector<std::string>{R"(1:12: error: the default scene "store_counter" has no entry)"});
    // With no "nights" member to point at, the warning falls on the start of the map. An empty
    // entry, as in the cases above, is enough to avoid it.
    EXPECT_EQ(Lines(Lint("{" + std::string(Scenes) + "}")),
              std::vector<std::string>{"1:1: warning: night 1 has no entry: it plays no music of its own"});
    // Cut off in the middle of the JSON: exactly one error is expected, but its wording and
    // position are left open.
    const auto broken = Lines(Lint("{\"scenes\": "));
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0].find("error"), std::string::npos);
    EXPECT_EQ(Lines(Lint("{" + std::string(Scenes) + R"(, "nights": {"1": {}}})", std::nullopt)),
              std::vector<std::string>{
                  "1:1: note: clip ids are not checked: no rendered Sound folder (--sound-clips DIR)"});
}

TEST(SoundCueLint, ClipIdsAreTheRenderedFilesByFolder) {
    Quietwick::TestSupport::TemporaryDirectory sound;
    for (const char* file :
         {"ambience/store_night.ogg", "effects/phone_ring.ogg", "effects/notes.txt", "music/night1.wav"}) {
        // The effects folder comes up twice; create_directories accepts one that already exists.
        std::filesystem::create_directories(std::filesystem::path(sound / file).parent_path());
        Quietwick::TestSupport::WriteAll(sound / file, "");
    }
    const auto clips = ReadSoundClipIds(sound.Path());
    ASSERT_TRUE(clips);
    // The outer parentheses keep the comma between the template arguments from splitting the
    // macro's arguments. The id is the file name without its extension: both .ogg and .wav count,
    // while notes.txt is passed over.
    EXPECT_EQ(clips->ambience, (std::set<std::string, std::less<>>{"store_night"}));
    EXPECT_EQ(clips->effects, (std::set<std::string, std::less<>>{"phone_ring"}));
    EXPECT_EQ(clips->music, (std::set<std::string, std::less<>>{"night1"}));
    EXPECT_FALSE(ReadSoundClipIds(sound / "missing"));
}
