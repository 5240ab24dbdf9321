#pragma once

#include "Base/Result.h"
#include "Common/ReportText.h"

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the subcommands of quietwick-story share: their arguments, the usage they fall back
// to, and how they write ids and JSON. Internal to the commands.
namespace Quietwick::Tools {

using Json = nlohmann::ordered_json;

constexpr int UsageStatus = 2;

// Output files replace a regular file or nothing; a link, FIFO, device or directory at the
// path is refused and left as it is.
Base::Result<void> CheckOutput(const std::string& path);

// JSON as the reports write it: indented by two, invalid UTF-8 replaced.
std::string Dump(const Json& json);

// Arguments in any order: flags with a value, and the rest as operands.
struct Arguments {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> options;
    std::string error;

    std::optional<std::string> Option(const std::string& name) const {
        std::optional<std::string> value;
        for (const auto& [key, text] : options)
            if (key == name)
                value = text;
        return value;
    }
    std::vector<std::string> Values(const std::string& name) const {
        std::vector<std::string> values;
        for (const auto& [key, text] : options)
            if (key == name)
                values.push_back(text);
        return values;
    }
};

// The arguments from first on: valueFlags take the next argument; after listFlag every
// operand is also recorded as that flag's value; switchFlags take none.
Arguments Parse(const std::vector<std::string>& arguments, std::size_t first,
                const std::vector<std::string>& valueFlags, const std::string& listFlag = {},
                const std::vector<std::string>& switchFlags = {});
// --format json; an error for a format that is neither text nor json.
Base::Result<bool> FormatIsJson(const Arguments& arguments);
// The message and the usage on errors; returns UsageStatus.
int UsageError(std::ostream& errors, const std::string& message);

// compat and release-ids take their own few flags (-o only for release-ids, --suggest only
// for compat), in any order.
struct CompatArguments {
    std::vector<std::string> operands;
    std::string migrations;
    std::string format{"text"};
    std::string out;
    bool suggest{false};
    std::string error;
};

CompatArguments ParseCompatArguments(const std::vector<std::string>& arguments, bool takesOut);

// The subcommands: arguments[0] is the subcommand's name; each returns the exit status.
int RunLint(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors);
int RunPlayCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                   std::ostream& errors);
int RunGraph(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors);
// With progressToErrors, a progress line is kept on errors while searching.
int RunExplore(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors,
               bool progressToErrors);
// compat OLD NEW... [--migrations FILE] [--format text|json] [--suggest]: exit 1 on an error
// finding, 2 on a usage or read fault.
int RunCompat(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors);
// release-ids NIGHTS... [--migrations FILE] [-o FILE]: the release record.
int RunReleaseIds(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors);

} // namespace Quietwick::Tools
