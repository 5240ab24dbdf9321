#pragma once

#include "Narrative/NarrativeConfigValidator.h"
#include "Narrative/NarrativeData.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::Narrative {

class NarrativeConfigService {
public:
    // Reads a night's JSON text and validates it. True only when the text was read and
    // validation found no error. On false, error holds the reason, and database and
    // validation are handed out whenever they were produced, so a caller can list the
    // issues of a rejected file.
    static bool TryParse(std::string_view json, std::optional<NarrativeDatabase>& database,
                         std::optional<NarrativeValidationResult>& validation, std::string& error);

    // The reader alone: fills a database from JSON text with the format's defaults.
    // Fails (with the reader's message) on malformed JSON, invalid UTF-8, nesting
    // beyond 64 levels, or a value whose type does not fit its field. A top-level null
    // reads successfully as no database.
    // Also fails for a node whose text is longer than MaxTextBytes or which has more than
    // MaxChoicesPerNode choices.
    static bool TryRead(std::string_view json, std::optional<NarrativeDatabase>& database,
                        std::string& error);

    static constexpr std::size_t MaxTextBytes = 64 * 1024;
    static constexpr std::size_t MaxChoicesPerNode = 200;
};

} // namespace Quietwick::Narrative
