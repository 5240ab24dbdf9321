/*
 * Checks how the story command compares the nights of a release with changed ones, and how a
 * migrations file settles what it finds. The fixture folders hold one released game and one folder
 * per kind of change; the tests run compat or lint over the two and match the messages. Running
 * with no_migrations.json shows the bare findings, and running with a covering migrations file
 * shows that they are gone. Two tests close a loop: a release record is read back as story ids,
 * and a suggested migrations file is fed to a second run.
 */
#include "Commands/StoryCommand.h"
#include "Common/StoryFiles.h"
#include "Lint/StoryCompat.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace Quietwick::Tools;
using Quietwick::TestSupport::TemporaryDirectory;

namespace {

const std::string Root = std::string(QUIETWICK_FIXTURES_DIR) + "/compat/";

struct CommandRun {
    int status;
    std::string output;
    std::string errors;
};

CommandRun RunCommand(std::vector<std::string> arguments) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunStoryCommand(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

// Describes one expected error. Entries are compared with the reported errors by index, so their
// order in a case is part of the expectation.
struct Expected {
    // A node or fact is named by its bare id, a moved choice by its key: in
    // choice:N01_guest:help:0 the last part is the old position.
    std::string oldId;
    std::string at; // "night1.json:LINE:COLUMN", the place in the new nights
    std::string says;
};

} // namespace

// The story changes of a release against the nights a save was written under: without a
// migration each change that would strand or change a save is an error at its place in the
// new nights, naming the old id; the fixture's migrations.json covers every one of them.
TEST(StoryCompat, EachStoryChangeIsAnErrorUntilAMigrationCoversIt) {
    const struct {
        const char* change;
        std::vector<Expected> errors;
    } cases[] = {
        {"remove_node", {{"N01_aside", "night1.json:10:5", "node N01_aside of night 1 is gone"}}},
        {"rename_node",
         {{"N01_guest", "night1.json:22:5", "node N01_guest of night 1 is gone (new in night 1: N01_girl)"}}},
        {"reorder_choices",
         {{"choice:N01_guest:help:0", "night1.json:51:9",
           "choice help of node N01_guest moved from position 0 to 1"},
          {"choice:N01_guest:ignore:1", "night1.json:39:9",
           "choice ignore of node N01_guest moved from position 1 to 0"}}},
        {"rename_facts",
         {{"met_girl", "night1.json:34:5", "flag met_girl is gone (set by N01_guest)"},
          {"one_way_footprints", "night1.json:34:5",
           "clue one_way_footprints is gone (set by N01_guest): saves holding it keep an id nothing reads "
           "(new clues: footprints_one_way)"}}},
        {"split_night",
         {{"N02_back", "night2.json:5:5", "node N02_back of night 2 is gone (new in night 2: N02_close)"},
          {"N02_late", "night2.json:5:5", "node N02_late of night 2 is gone"},
          {"N02_end_good", "night2.json:5:5", "node N02_end_good of night 2 is gone"},
          {"N02_end_bad", "night2.json:5:5", "node N02_end_bad of night 2 is gone"}}},
        {"remove_ending",
         {{"N02_end_bad", "night2.json:45:5", "node N02_end_bad of night 2 is gone"},
          {"bad_next_clerk", "night2.json:4:12", "ending bad_next_clerk is gone (set by N02_end_bad)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Naming the migrations file keeps the change folder's own one out of this run.
        const auto bare = RunCommand({"compat", Root + "released", Root + c.change, "--migrations",
                                      Root + "no_migrations.json", "--format", "json"});
        EXPECT_EQ(bare.status, 1) << bare.output << bare.errors;
        const auto report = nlohmann::json::parse(bare.output);
        std::vector<nlohmann::json> errors;
        for (const auto& finding : report["findings"])
            if (finding["severity"] == "error")
                errors.push_back(finding);
        // The loop below indexes both lists with i, so unequal sizes have to stop the test here.
        ASSERT_EQ(errors.size(), c.errors.size()) << report.dump(2);
        for (std::size_t i = 0; i < errors.size(); ++i) {
            const Expected& expected = c.errors[i];
            // The report gives a path that depends on where the fixtures lie. Only its last part
            // is kept, which turns the second reorder error into night1.json:39:9.
            const std::string place =
                std::filesystem::path(errors[i]["file"].get<std::string>()).filename().string() + ":" +
                std::to_string(errors[i]["line"].get<int>()) + ":" +
                std::to_string(errors[i]["column"].get<int>());
            EXPECT_EQ(errors[i]["oldId"], expected.oldId);
            EXPECT_EQ(place, expected.at) << errors[i]["message"];
            EXPECT_NE(errors[i]["message"].get<std::string>().find(expected.says), std::string::npos)
                << errors[i]["message"];
        }

        const auto covered = RunCommand({"compat", Root + "released", Root + c.change});
        EXPECT_EQ(covered.status, 0) << covered.output << covered.errors;
        // The added line feed lets the summary match at the very start of the output too.
        // Requiring one before the 0 also rules out a count such as 10 error(s).
        EXPECT_TRUE(("\n" + covered.output).find("\n0 error(s)") != std::string::npos) << covered.output;
    }
}

// A readable migration with wrong names is a finding with status 1, while a file whose steps have
// a gap cannot be used at all and gives 2.
TEST(StoryCompat, AMigrationThatNamesNodesTheNewNightsLackIsItselfAnError) {
    TemporaryDirectory scratch;
    const auto write = [&](const char* name, const std::string& text) {
        const std::string path = (std::filesystem::path(scratch.Path()) / name).string();
        std::string error;
        EXPECT_TRUE(StoryFiles::TryWriteText(path, text, error)) << error;
        return path;
    };
    const struct {
        const char* what;
        std::string migrations;
        std::string says;
    } cases[] = {
        {"a rename to a node that is not there",
         R"({"storyVersion": 2, "migrations": [{"version": 2, "nodes": {"N01_guest": "N01_gril"}}]})",
         "the migration renames node N01_guest to N01_gril, which night 1 does not have"},
        {"a resume point that is not there",
         R"({"storyVersion": 2, "migrations": [{"version": 2, "nodes": {"N01_aside": {"resumeAt": "N01_stret"}}}]})",
         "the migration resumes a save at removed node N01_aside at N01_stret, which night 1 does not have"},
        {"a flag renamed to one the nights do not use",
         R"({"storyVersion": 2, "migrations": [{"version": 2, "flags": {"met_girl": "met_ghost"}}]})",
         "the migration renames flag met_girl to met_ghost, which the nights do not use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("migrations.json", c.migrations);
        // The label is searched for flag first, then for resume, and anything else means
        // rename_node. "a resume point that is not there" holds resume, so it is tried on
        // remove_node; rewording a label can send its case to another folder.
        const std::string change = std::string(c.what).find("flag") != std::string::npos     ? "rename_facts"
                                   : std::string(c.what).find("resume") != std::string::npos ? "remove_node"
                                                                                             : "rename_node";
        const auto run = RunCommand({"compat", Root + "released", Root + change, "--migrations", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // Version 3 is asked for but the one step leads to version 2, so the step to 3 is missing.
    const auto broken =
        RunCommand({"compat", Root + "released", Root + "rename_node", "--migrations",
                    write("bad.json", R"({"storyVersion": 3, "migrations": [{"version": 2}]})")});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.errors.find("storyVersion 3 needs migrations to versions 2 to 3"), std::string::npos)
        << broken.errors;
}

// The release step: the record of a release reads back as the nights it was made from, so
// checking against the record or against the nights themselves finds the same.
TEST(StoryCompat, TheReleaseRecordStandsForTheNightsItWasMadeFrom) {
    TemporaryDirectory scratch;
    const std::string record = (std::filesystem::path(scratch.Path()) / "released-ids.json").string();
    const auto made = RunCommand({"release-ids", Root + "released", "-o", record});
    ASSERT_EQ(made.status, 0) << made.errors;
    StoryIds fromRecord;
    StoryIds fromNights;
    std::string error;
    ASSERT_TRUE(TryLoadStoryIds({record}, fromRecord, error)) << error;
    ASSERT_TRUE(TryLoadStoryIds({Root + "released"}, fromNights, error)) << error;
    ASSERT_EQ(fromRecord.nights.size(), 2u);
    EXPECT_EQ(fromRecord.nights[1].startNodeId, "N02_open");
    // The order of the choices has to survive in the record, since a move is recognised by
    // position: help at 0 and ignore at 1.
    EXPECT_EQ(fromRecord.nights[0].nodes[3].choices, (std::vector<std::string>{"help", "ignore"}));
    EXPECT_TRUE(fromRecord.nights[1].nodes[4].ending);
    EXPECT_EQ(fromRecord.clues, fromNights.clues);
    EXPECT_EQ(fromRecord.guests.at("raincoat"), "N01_guest");
    EXPECT_EQ(fromRecord.endings.size(), 2u);
    // Writing both out and comparing the text also covers what the record stores beyond the fields
    // checked above.
    EXPECT_EQ(WriteReleaseRecord(fromRecord), WriteReleaseRecord(fromNights));

    for (const char* change : {"reorder_choices", "remove_ending"}) {
        SCOPED_TRACE(change);
        // The outputs can match exactly because the reported places lie in the new nights, so a
        // record without the old files loses nothing here.
        const auto againstRecord =
            RunCommand({"compat", record, Root + change, "--migrations", Root + "no_migrations.json"});
        const auto againstNights = RunCommand(
            {"compat", Root + "released", Root + change, "--migrations", Root + "no_migrations.json"});
        EXPECT_EQ(againstRecord.status, 1);
        EXPECT_EQ(againstRecord.output, againstNights.output);
    }
}

TEST(StoryCompat, LintAgainstAReleaseAddsTheCompatFindings) {
    const auto run = RunCommand({"lint", Root + "reorder_choices/night1.json",
                                 Root + "reorder_choices/night2.json", "--explore-states", "0", "--against",
                                 Root + "released", "--migrations", Root + "no_migrations.json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.output.find("night1.json:51:9: error: choice help of node N01_guest moved from position 0 to 1"),
        std::string::npos)
        << run.output;
    // With no migrations file named, the one that covers the change applies, so the moved choices
    // are no longer reported. Lint's own findings share the output, so only the compat message is
    // looked for.
    const auto covered =
        RunCommand({"lint", Root + "reorder_choices/night1.json", Root + "reorder_choices/night2.json",
                    "--explore-states", "0", "--against", Root + "released"});
    EXPECT_EQ(covered.output.find("moved from position"), std::string::npos) << covered.output;
}

// --suggest writes the migrations file with a step for what the check found: moved choices
// mapped to their new keys, gone nodes and facts to null for the author to confirm or rename.
TEST(StoryCompat, SuggestWritesTheStepThatCoversTheFindings) {
    TemporaryDirectory scratch;
    const auto suggested = RunCommand({"compat", Root + "released", Root + "reorder_choices", "--migrations",
                                       Root + "no_migrations.json", "--suggest"});
    EXPECT_EQ(suggested.status, 1) << "the findings still stand until the file is used";
    // The whole output has to parse as JSON, so with this option nothing else may be printed to
    // it.
    const auto file = nlohmann::json::parse(suggested.output);
    EXPECT_EQ(file["storyVersion"], 2);
    ASSERT_EQ(file["migrations"].size(), 1u);
    // The last part of each key is a position: help goes from 0 to 1 and ignore from 1 to 0.
    EXPECT_EQ(file["migrations"][0]["choices"],
              (nlohmann::json{{"choice:N01_guest:help:0", "choice:N01_guest:help:1"},
                              {"choice:N01_guest:ignore:1", "choice:N01_guest:ignore:0"}}));
    const std::string path = (std::filesystem::path(scratch.Path()) / "migrations.json").string();
    std::string error;
    // The suggestion is stored without edits, which shows it can be used as it stands; the same
    // check then ends with 0.
    ASSERT_TRUE(StoryFiles::TryWriteText(path, suggested.output, error)) << error;
    EXPECT_EQ(
        RunCommand({"compat", Root + "released", Root + "reorder_choices", "--migrations", path}).status, 0);

    const auto ending = RunCommand({"compat", Root + "released", Root + "remove_ending", "--migrations",
                                    Root + "no_migrations.json", "--suggest"});
    const auto step = nlohmann::json::parse(ending.output)["migrations"][0];
    EXPECT_EQ(step["nodes"], (nlohmann::json{{"N02_end_bad", nullptr}}));
    EXPECT_EQ(step["endings"], (nlohmann::json{{"bad_next_clerk", nullptr}}));
}

// A requirement whose fact no effect of the new nights sets any more: only an old save can
// hold it, so the choice it gates opens for old saves alone. A warning, placed at the test.
TEST(StoryCompat, ARequirementOnlyOldSavesCanMeetIsAWarningAtTheRequirement) {
    TemporaryDirectory scratch;
    std::string text;
    std::string error;
    ASSERT_TRUE(StoryFiles::TryReadText(Root + "released/night1.json", text, error)) << error;
    auto night = nlohmann::ordered_json::parse(text);
    auto& effects = night["nodes"][3]["choices"][0]["effects"];
    // The indexes lead to one exact effect. This stops the test if the fixture no longer has the
    // clue there, before another effect is erased.
    ASSERT_EQ(effects[1]["target"], "clue:one_way_footprints");
    effects.erase(1);
    const std::filesystem::path folder = scratch.Path();
    ASSERT_TRUE(StoryFiles::TryWriteText((folder / "night1.json").string(), night.dump(2), error)) << error;
    // Night 2 is copied as text and not parsed and dumped, so the warning's place at 32:13 is that
    // of the released file.
    ASSERT_TRUE(StoryFiles::TryReadText(Root + "released/night2.json", text, error)) << error;
    ASSERT_TRUE(StoryFiles::TryWriteText((folder / "night2.json").string(), text, error)) << error;

    const auto run = RunCommand(
        {"compat", Root + "released", folder.string(), "--migrations", Root + "no_migrations.json"});
    // Night 2 still names the clue in a requirement, so it does not count as gone and no migration
    // is needed for status 0.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("night2.json:32:13: warning: a requirement tests clue one_way_footprints, which no "
                        "effect sets any more: only saves of the old nights can hold it"),
        std::string::npos)
        << run.output;
}
