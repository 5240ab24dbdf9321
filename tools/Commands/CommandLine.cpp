/*
 * Turns raw subcommand arguments into operands and options, and guards and formats what the
 * commands write. Two parsers live here: Parse is driven by the caller's flag lists and keeps
 * options as a list of pairs, while ParseCompatArguments has fixed flags that fill named fields.
 * Both stop at the first bad flag and report it through the error field, so callers must check
 * that field before using the rest.
 */
#include "Commands/CommandLine.h"

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"

#include <algorithm>

namespace Quietwick::Tools {

Base::Result<void> CheckOutput(const std::string& path) {
    Engine::PosixFileSystem files;
    Engine::FileStatus status;
    // A failed Stat counts as nothing being there, so the path is accepted. The link test is
    // separate because a link is refused even when the status also says regular.
    if (files.Stat(path, status) != 0 || (status.isRegular && !status.isSymbolicLink))
        return {};
    return Base::Error{"not replacing " + path + ": it is " +
                       std::string(Engine::Files::DescribeType(status)) + ", not a regular file"};
}

std::string Dump(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

Arguments Parse(const std::vector<std::string>& arguments, std::size_t first,
                const std::vector<std::string>& valueFlags, const std::string& listFlag,
                const std::vector<std::string>& switchFlags) {
    Arguments parsed;
    bool inList = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!listFlag.empty() && argument == listFlag) {
            inList = true;
            continue;
        }
        // A switch is stored with an empty text, so callers test Option(...).has_value() and not
        // the text. Unlike a flag with a value, it does not end the list.
        if (std::find(switchFlags.begin(), switchFlags.end(), argument) != switchFlags.end()) {
            parsed.options.emplace_back(argument, "");
            continue;
        }
        // A lone "-" is an operand, hence the size test.
        if (argument.size() > 1 && argument[0] == '-') {
            inList = false;
            if (std::find(valueFlags.begin(), valueFlags.end(), argument) == valueFlags.end()) {
                parsed.error = "unknown option " + argument;
                return parsed;
            }
            if (i + 1 >= arguments.size()) {
                parsed.error = "option " + argument + " needs a value";
                return parsed;
            }
            // The next argument is taken whatever it looks like, so "--exhaustive-nights -1"
            // yields the value "-1" and the caller has to check its range.
            parsed.options.emplace_back(argument, arguments[++i]);
            continue;
        }
        parsed.operands.push_back(argument);
        if (inList)
            parsed.options.emplace_back(listFlag, argument);
    }
    return parsed;
}

Base::Result<bool> FormatIsJson(const Arguments& arguments) {
    auto format = arguments.Option("--format").value_or("text");
    if (format != "text" && format != "json")
        return Base::Error{"--format is text or json"};
    return format == "json";
}

CompatArguments ParseCompatArguments(const std::vector<std::string>& arguments, bool takesOut) {
    CompatArguments options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A null target means the argument is not a flag with a value here. With takesOut false,
        // "-o" falls through to the unknown option error.
        std::string* target = argument == "--migrations"     ? &options.migrations
                              : argument == "--format"       ? &options.format
                              : argument == "-o" && takesOut ? &options.out
                                                             : nullptr;
        if (target != nullptr) {
            if (i + 1 >= arguments.size()) {
                options.error = "option " + argument + " needs a value";
                return options;
            }
            *target = arguments[++i];
        } else if (argument == "--suggest" && !takesOut) {
            options.suggest = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            options.error = "unknown option " + argument;
            return options;
        } else {
            options.operands.push_back(argument);
        }
    }
    if (options.format != "text" && options.format != "json")
        options.error = "--format is text or json";
    return options;
}

} // namespace Quietwick::Tools
