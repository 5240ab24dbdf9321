/*
 * Locates and reads the fixtures of the tools tests and parses story JSON into databases, so that
 * a test can go from a fixture name to a playable story in two calls.
 */
#pragma once

#include "Narrative/NarrativeConfigService.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace Quietwick::Tools::Testing {

inline std::string FixturePath(const std::string& relativePath) {
    return std::string(QUIETWICK_FIXTURES_DIR) + "/tools/" + relativePath;
}

inline std::string ReadFile(const std::string& path) {
    // Binary mode keeps the bytes as they are for exact comparisons. A file that cannot be opened
    // reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

inline std::string ReadFixture(const std::string& relativePath) {
    return ReadFile(FixturePath(relativePath));
}

// A validated database from JSON text; fails the test otherwise.
inline Narrative::NarrativeDatabase ParseStory(std::string_view json) {
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    std::string error;
    // EXPECT_TRUE records the failure without stopping, so the caller goes on with an empty
    // database.
    EXPECT_TRUE(Narrative::NarrativeConfigService::TryParse(json, database, validation, error)) << error;
    return database.value_or(Narrative::NarrativeDatabase{});
}

} // namespace Quietwick::Tools::Testing
