#pragma once

#include "Lint/StoryLint.h"
#include "Systems/StoryMigrations.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Tools {

// What a save written under some nights can hold or name: the nodes of each night with
// their choices by position (the choice keys), and the facts effects can write. A release
// keeps these for the nights it ships, so that the next one can be checked against them.
struct StoryIds {
    struct Node {
        std::string id;
        bool ending{false};
        std::vector<std::string> choices; // by position; "" for a missing entry
    };
    struct Night {
        int night{0};
        std::string file; // where it was read; empty from a release record
        std::string startNodeId;
        std::vector<Node> nodes;
    };
    std::int32_t storyVersion{Systems::StoryMigrations::FirstVersion};
    std::vector<Night> nights; // in night order
    // Each id an effect writes, with the first node that writes it.
    std::map<std::string, std::string> flags, clues, equipment, endings, guests;
};

// The ids of nights[i], night i + 1 (a source with an empty file is a night that is not there).
// False when a night does not read as a story.
bool TryCollectStoryIds(const std::vector<StorySource>& nights, std::int32_t storyVersion, StoryIds& ids,
                        std::string& error);

// The release record: the ids as JSON, stable for review in a diff.
std::string WriteReleaseRecord(const StoryIds& ids);
bool TryReadReleaseRecord(std::string_view text, StoryIds& ids, std::string& error);

// One way a save of the old nights reads differently under the new ones, placed in the new
// nights, with the old id it concerns.
struct CompatFinding {
    LintFinding finding;
    std::string oldId;
    // For an error a new migration step can cover: the step's map ("nodes", "choices",
    // "flags", ...), the id as the shipped migrations leave it, and what it becomes (none:
    // null, removed or retired, which the author confirms or replaces).
    std::string section{};
    std::string from{};
    std::optional<std::string> to{};
};

// Every save of old, loaded with the new nights and their migrations as the game loads it:
// where it resumes, which of its keys and facts still mean what they meant. An error is a
// save that no migration covers and that would be stranded or changed (its node gone, a
// one-time choice offered again, a fact lost); warnings and notes do not fail the check.
std::vector<CompatFinding> CheckCompatibility(const StoryIds& old, const std::vector<StorySource>& nights,
                                              const Systems::StoryMigrations& migrations,
                                              const std::string& migrationsFile);

} // namespace Quietwick::Tools

namespace Quietwick::Tools {

// Nights read from folders (their night*.json) or night files (numbered by file name), with
// the migrations file beside them, as the compat command takes them.
struct StoryFolder {
    std::vector<std::string> texts;  // owned; nights[i].text views one
    std::vector<StorySource> nights; // nights[i] is night i + 1; an empty file: not there
    std::string migrationsFile;      // empty when there is none
};
bool TryReadStoryFolder(const std::vector<std::string>& paths, StoryFolder& folder, std::string& error);

// OLD as the compat command takes it: a release record, a folder of nights or night files.
bool TryLoadStoryIds(const std::vector<std::string>& paths, StoryIds& ids, std::string& error);

// The findings of the new nights at paths (and their migrations, or migrationsPath) against
// oldPath; false with error when something cannot be read.
bool TryCheckAgainst(const std::string& oldPath, const std::vector<std::string>& paths,
                     const std::string& migrationsPath, std::vector<CompatFinding>& findings,
                     std::string& error);

// The migrations file with one more step that covers every error finding that has a
// section: moved choices mapped to their new keys, gone nodes and facts to null for the
// author to replace with a new id or {"resumeAt": ID} where they were renamed.
std::string SuggestMigrations(const Systems::StoryMigrations& migrations, std::string_view migrationsText,
                              const std::vector<CompatFinding>& findings);

// The migrations file as a check reads it: none (the first version) when file is empty;
// error names the file.
bool TryReadMigrations(const std::string& file, Systems::StoryMigrations& migrations, std::string& error);

// How many of the findings are errors, which fail a check.
std::size_t ErrorCount(const std::vector<CompatFinding>& findings);

} // namespace Quietwick::Tools
