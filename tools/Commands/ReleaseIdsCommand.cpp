/*
 * Writes the release record of a set of nights, which compat can later read as the old side. The
 * nights and their migrations are read, the ids are collected and the record goes to standard
 * output or the -o file.
 */
#include "Base/Text.h"
#include "Commands/CommandLine.h"
#include "Common/StoryFiles.h"
#include "Lint/StoryCompat.h"

#include <ostream>

namespace Quietwick::Tools {

int RunReleaseIds(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    const CompatArguments options = ParseCompatArguments(arguments, true);
    if (!options.error.empty() || options.operands.empty()) {
        errors << "quietwick-story: "
               << (options.error.empty() ? "release-ids needs the nights" : options.error)
               << "\nusage: quietwick-story release-ids NIGHTS... [--migrations FILE] [-o FILE]\n";
        return UsageStatus;
    }
    StoryFolder folder;
    Systems::StoryMigrations migrations;
    StoryIds ids;
    std::string error;
    // The order matters, because each step feeds the next: the folder supplies the default
    // migrations file, and the migrations supply the story version recorded with the ids. The
    // first failure stops the chain and leaves its reason in error.
    if (!TryReadStoryFolder(options.operands, folder, error) ||
        !TryReadMigrations(options.migrations.empty() ? folder.migrationsFile : options.migrations,
                           migrations, error) ||
        !TryCollectStoryIds(folder.nights, migrations.storyVersion, ids, error)) {
        errors << "quietwick-story: " << Base::Text::EscapeControlCharacters(error) << "\n";
        return UsageStatus;
    }
    const std::string record = WriteReleaseRecord(ids);
    if (options.out.empty()) {
        output << record;
        return 0;
    }
    // A failed write returns 1, to keep it apart from the UsageStatus of bad input.
    if (auto written = StoryFiles::WriteText(options.out, record); !written) {
        errors << "quietwick-story: " << options.out << ": "
               << Base::Text::EscapeControlCharacters(written.Message()) << "\n";
        return 1;
    }
    return 0;
}

} // namespace Quietwick::Tools
