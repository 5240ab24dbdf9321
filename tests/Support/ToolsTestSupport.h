#pragma once

#include "Explorer/StoryExplorer.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/EndOfNightService.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace Quietwick::Tools::Testing {

inline std::string FixturePath(const std::string& relativePath) {
    return std::string(QUIETWICK_FIXTURES_DIR) + "/tools/" + relativePath;
}

inline std::string ReadFile(const std::string& path) {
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
    EXPECT_TRUE(Narrative::NarrativeConfigService::TryParse(json, database, validation, error)) << error;
    return database.value_or(Narrative::NarrativeDatabase{});
}

struct Replayed {
    Core::GameState state;
    std::vector<std::string> nodes; // every node entered, in order
};

// Plays a reported path through a real story session and the end-of-night sequence: each
// night's choices in order, going on wherever nothing is offered, until the night ends or
// its choices are spent; a replayed night after the run's ending, as the chapter
// selection prepares it.
inline Replayed ReplayPath(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                           const StoryPath& path) {
    Replayed replayed;
    Core::GameState& state = replayed.state;
    for (const auto& night : path) {
        SCOPED_TRACE("night " + std::to_string(night.night));
        if (night.replay) {
            Systems::EndOfNightService::FinishEnding(state);
            std::string refused;
            EXPECT_TRUE(Systems::ChapterReplayService::Prepare(&state, night.night, refused)) << refused;
        }
        EXPECT_EQ(state.currentNight, night.night);
        Narrative::NarrativeSession session(nights.at(static_cast<std::size_t>(night.night - 1)), &state);
        replayed.nodes.push_back(session.CurrentNode().id);
        std::size_t taken = 0;
        std::string error;
        while (true) {
            const auto offered = session.GetAvailableChoices();
            if (Systems::EndOfNightService::IsTerminal(session.CurrentNode(), offered.size()))
                break;
            if (offered.empty()) {
                if (!session.TryAdvance(error))
                    break;
            } else if (taken == night.choices.size() ||
                       !session.TrySelectChoice(night.choices[taken++], error)) {
                break;
            }
            replayed.nodes.push_back(session.CurrentNode().id);
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(taken, night.choices.size());
        if (night.upgrade) {
            Systems::EndOfNightService::Settle(state);
            EXPECT_TRUE(Systems::EndOfNightService::TrySelectUpgrade(
                state, *night.upgrade, static_cast<std::int32_t>(nights.size()), error))
                << error;
        }
    }
    return replayed;
}

} // namespace Quietwick::Tools::Testing
