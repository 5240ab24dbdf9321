// The playthroughs the explorer writes (explore --write-trails), one per ending and
// clue, replayed here through the game's own story session and end-of-night sequence:
// a content change that closes an ending or a clue fails this test. CTest replays the
// file the shipped-story check writes (QUIETWICK_TRAILS names it); without one the test
// runs the explorer itself.
#include "ArchiveIds.h"
#include "Narrative/NarrativeSession.h"
#include "StoryCommand.h"
#include "Systems/EndOfNightService.h"
#include "Systems/NightStartService.h"
#include "ToolsTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace Quietwick;
using Systems::EndOfNightService;

namespace {

constexpr int NightCount = 5;

std::string NightFile(int night) {
    return std::string(QUIETWICK_FIXTURES_DIR) + "/../../assets/narrative/night" + std::to_string(night) +
           ".json";
}

std::vector<Narrative::NarrativeDatabase> ShippedNights() {
    std::vector<Narrative::NarrativeDatabase> nights;
    for (int night = 1; night <= NightCount; ++night)
        nights.push_back(Tools::Testing::ParseStory(Tools::Testing::ReadFile(NightFile(night))));
    return nights;
}

// The trails file: the one CTest names, or one the explorer writes now.
nlohmann::json ReadTrails() {
    if (const char* named = std::getenv("QUIETWICK_TRAILS"))
        return nlohmann::json::parse(Tools::Testing::ReadFile(named));
    const auto path =
        std::filesystem::temp_directory_path() / ("quietwick-trails-" + std::to_string(getpid()) + ".json");
    std::vector<std::string> arguments{"explore",        "--exhaustive-nights", "0",       "--trail-clues",
                                       "--write-trails", path.string(),         "--nights"};
    for (int night = 1; night <= NightCount; ++night)
        arguments.push_back(NightFile(night));
    std::istringstream in;
    std::ostringstream out, err;
    const int status = Tools::RunStoryCommand(arguments, in, out, err);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    auto trails = nlohmann::json::parse(Tools::Testing::ReadFile(path.string()));
    std::filesystem::remove(path);
    return trails;
}

// Plays one night of a trail: its choices in order, going on wherever nothing is
// offered, up to the night's terminal node; the trail's last night may stop at a node
// with choices once its own are spent.
const Narrative::EventNode* PlayNight(Narrative::NarrativeSession& session, const nlohmann::json& night,
                                      bool last) {
    const auto& choices = night["choices"];
    std::size_t next = 0;
    std::string error;
    for (int step = 0; step < 1000; ++step) {
        const auto offered = session.GetAvailableChoices();
        if (EndOfNightService::IsTerminal(session.CurrentNode(), offered.size())) {
            EXPECT_EQ(next, choices.size()) << "the night ended before the trail did";
            return &session.CurrentNode();
        }
        if (offered.empty()) {
            EXPECT_TRUE(session.TryAdvance(error)) << session.CurrentNode().id << ": " << error;
        } else if (last && next == choices.size()) {
            return &session.CurrentNode();
        } else if (next < choices.size()) {
            const std::string choice = choices[next++];
            EXPECT_TRUE(session.TrySelectChoice(choice, error))
                << session.CurrentNode().id << " / " << choice << ": " << error;
        } else {
            ADD_FAILURE() << "the trail ran out at " << session.CurrentNode().id;
            return nullptr;
        }
        if (!error.empty())
            return nullptr;
    }
    ADD_FAILURE() << "no terminal node within 1000 steps";
    return nullptr;
}

} // namespace

TEST(ShippedStoryTrails, EveryEndingAndClueTrailReplaysWithEachUpgradeOnOffer) {
    const auto nights = ShippedNights();
    std::vector<std::shared_ptr<const Narrative::NarrativeSession::Night>> indexed;
    for (const auto& night : nights)
        indexed.push_back(Narrative::NarrativeSession::IndexNight(&night));
    const auto file = ReadTrails();
    std::set<std::string> replayed;
    for (const auto& trail : file["trails"]) {
        const std::string target = trail["target"];
        SCOPED_TRACE(target);
        replayed.insert(target);
        const auto& path = trail["path"];
        ASSERT_FALSE(path.empty());
        Core::GameState state;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const auto& night = path[i];
            SCOPED_TRACE("night " + std::to_string(night["night"].get<int>()));
            ASSERT_EQ(state.currentNight, night["night"].get<int>());
            std::string error;
            auto session = Systems::NightStartService::TryStartNight(indexed, state, error);
            ASSERT_TRUE(session) << error;
            const Narrative::EventNode* terminal = PlayNight(*session, night, i + 1 == path.size());
            ASSERT_NE(terminal, nullptr);
            if (i + 1 == path.size()) {
                if (terminal->IsEnding())
                    EndOfNightService::FinishEnding(state);
                break;
            }
            ASSERT_EQ(EndOfNightService::Classify(state, *terminal), EndOfNightService::Kind::Settlement);
            EndOfNightService::Settle(state);
            const auto offer = EndOfNightService::Offer(state);
            if (night["upgrade"].is_null()) {
                ASSERT_TRUE(offer.empty()) << "no upgrade picked although one was offered";
                EndOfNightService::CompleteWithoutUpgrade(state, NightCount);
                continue;
            }
            const std::string upgrade = night["upgrade"];
            std::string offered;
            for (const auto& piece : offer)
                offered += piece.Id() + " ";
            ASSERT_NE(offered.find(upgrade + " "), std::string::npos)
                << upgrade << " is not among: " << offered;
            ASSERT_TRUE(EndOfNightService::TrySelectUpgrade(state, upgrade, NightCount, error)) << error;
        }
        const std::string id = target.substr(target.find(':') + 1);
        if (target.starts_with("ending:")) {
            EXPECT_TRUE(state.HasEnding(id));
            EXPECT_TRUE(state.HasFlag(EndOfNightService::GameCompleteFlag));
        } else {
            EXPECT_TRUE(state.HasClue(id));
        }
    }
    for (auto ending : Tools::ArchiveIds::Endings())
        EXPECT_TRUE(replayed.contains("ending:" + std::string(ending))) << "no trail to " << ending;
}
