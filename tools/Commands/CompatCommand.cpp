/*
 * Compares old story nights with new ones and reports what the change would break, as text, as
 * JSON or as a suggested migrations text. The first operand is the old side and the remaining ones
 * are the new side; TryCheckAgainst fills the findings that all three outputs are built from.
 * Usage and read faults go to the error stream and return UsageStatus, while the findings alone
 * decide between 0 and 1.
 */
#include "Base/Text.h"
#include "Commands/CommandLine.h"
#include "Common/StoryFiles.h"
#include "Lint/StoryCompat.h"

#include <ostream>

namespace Quietwick::Tools {

int RunCompat(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    CompatArguments options = ParseCompatArguments(arguments, false);
    // The operand count is checked only when parsing succeeded, so a more exact message such as an
    // unknown option is not overwritten.
    if (options.error.empty() && options.operands.size() < 2)
        options.error =
            "compat needs the old nights (a release record, a folder or night files) and the new ones";
    if (!options.error.empty()) {
        errors << "quietwick-story: " << options.error
               << "\nusage: quietwick-story compat OLD NEW... [--migrations FILE] [--format text|json] "
                  "[--suggest]\n";
        return UsageStatus;
    }
    const std::string oldPath = options.operands.front();
    const std::vector<std::string> paths(options.operands.begin() + 1, options.operands.end());
    std::vector<CompatFinding> findings;
    std::string error;
    if (!TryCheckAgainst(oldPath, paths, options.migrations, findings, error)) {
        errors << "quietwick-story: " << Base::Text::EscapeControlCharacters(error) << "\n";
        return UsageStatus;
    }
    if (options.suggest) {
        // The migrations the check read, with the step that would cover what it found.
        StoryFolder folder;
        // A file named with --migrations wins; otherwise the one found in the new nights' folder
        // is used. With neither, text and migrations stay empty and the suggestion starts from
        // nothing.
        std::string file = options.migrations;
        if (file.empty() && TryReadStoryFolder(paths, folder, error))
            file = folder.migrationsFile;
        std::string text;
        Systems::StoryMigrations migrations;
        if (!file.empty() && (!StoryFiles::TryReadText(file, text, error) ||
                              !Systems::StoryMigrations::TryParse(text, migrations, error))) {
            errors << "quietwick-story: " << Base::Text::EscapeControlCharacters(error) << "\n";
            return UsageStatus;
        }
        output << SuggestMigrations(migrations, text, findings);
        // Suggesting does not change the status: error findings still give 1, and warnings or
        // notes alone give 0.
        return ErrorCount(findings) > 0 ? 1 : 0;
    }
    // Indexed by the numeric severity, which must run note 0, warning 1, error 2, as the totals
    // below read it. A new severity needs a larger array.
    std::size_t counts[3] = {0, 0, 0};
    for (const CompatFinding& finding : findings)
        ++counts[static_cast<int>(finding.finding.severity)];
    if (options.format == "json") {
        Json report = {{"old", oldPath}, {"new", paths}, {"findings", Json::array()}};
        // Both "migration" and its "to" can be null: the first when the finding names no section,
        // the second when the section is known but there is no target id.
        for (const CompatFinding& finding : findings)
            report["findings"].push_back(
                {{"file", finding.finding.file},
                 {"line", finding.finding.position.line},
                 {"column", finding.finding.position.column},
                 {"severity", SeverityName(finding.finding.severity)},
                 {"oldId", finding.oldId},
                 {"migration", finding.section.empty()
                                   ? Json(nullptr)
                                   : Json{{"section", finding.section},
                                          {"from", finding.from},
                                          {"to", finding.to ? Json(*finding.to) : Json(nullptr)}}},
                 {"message", finding.finding.message}});
        report["errors"] = counts[2];
        report["warnings"] = counts[1];
        report["notes"] = counts[0];
        output << report.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        // The formatted finding is escaped as a whole, so control characters in story text cannot
        // break the one line per finding.
        for (const CompatFinding& finding : findings)
            output << Base::Text::EscapeControlCharacters(FormatFinding(finding.finding)) << "\n";
        output << counts[2] << " error(s), " << counts[1] << " warning(s), " << counts[0] << " note(s)\n";
    }
    return ErrorCount(findings) > 0 ? 1 : 0;
}

} // namespace Quietwick::Tools
