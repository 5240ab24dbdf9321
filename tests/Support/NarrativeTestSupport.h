#pragma once

#include "Narrative/NarrativeConfigService.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace Quietwick::Narrative::Testing {

// Reads a database from JSON written inline in a test; fails the test on a reader error.
inline NarrativeDatabase ReadDatabase(std::string_view json) {
    std::optional<NarrativeDatabase> database;
    std::string error;
    EXPECT_TRUE(NarrativeConfigService::TryRead(json, database, error)) << error;
    EXPECT_TRUE(database.has_value());
    return database.value_or(NarrativeDatabase{});
}

inline std::string ReadFixture(const std::string& relativePath) {
    std::ifstream file(std::string(QUIETWICK_FIXTURES_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace Quietwick::Narrative::Testing
