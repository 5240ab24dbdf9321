// The explorer cannot finish the whole shipped game (its states multiply night after
// night), so each ending also has one known playthrough, replayed here through the game's
// own story session and end-of-night sequence: a content change that closes an ending
// fails this test.
#include "Narrative/NarrativeSession.h"
#include "Systems/EndOfNightService.h"
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

using namespace Quietwick;

namespace {

struct NightTrail {
    std::vector<std::string> choices;
    std::string upgrade; // empty on the last night
};

struct EndingTrail {
    std::string endingId;
    std::vector<NightTrail> nights;
};

std::vector<Narrative::NarrativeDatabase> ShippedNights() {
    std::vector<Narrative::NarrativeDatabase> nights;
    for (int night = 1; night <= 5; ++night) {
        const std::string path = std::string(QUIETWICK_FIXTURES_DIR) + "/../../assets/narrative/night" +
                                 std::to_string(night) + ".json";
        nights.push_back(Tools::Testing::ParseStory(Tools::Testing::ReadFile(path)));
    }
    return nights;
}

// Plays the trail's choices in order, going on wherever nothing is to be chosen, up to
// the night's terminal node.
const Narrative::EventNode* PlayNight(Narrative::NarrativeSession& session, const NightTrail& trail) {
    std::size_t next = 0;
    std::string error;
    for (int step = 0; step < 500; ++step) {
        auto choices = session.GetAvailableChoices();
        if (Systems::EndOfNightService::IsTerminal(session.CurrentNode(), choices.size())) {
            EXPECT_EQ(next, trail.choices.size()) << "the night ended before the trail did";
            return &session.CurrentNode();
        }
        if (choices.empty()) {
            EXPECT_TRUE(session.TryAdvance(error)) << session.CurrentNode().id << ": " << error;
        } else if (next < trail.choices.size()) {
            EXPECT_TRUE(session.TrySelectChoice(trail.choices[next], error))
                << session.CurrentNode().id << " / " << trail.choices[next] << ": " << error;
            ++next;
        } else {
            ADD_FAILURE() << "the trail ran out at " << session.CurrentNode().id;
            return nullptr;
        }
        if (!error.empty())
            return nullptr;
    }
    ADD_FAILURE() << "no terminal node within 500 steps";
    return nullptr;
}

} // namespace

TEST(ShippedStoryTrails, EveryEndingHasAPlaythrough) {
    // Playthroughs the explorer found share their first nights.
    const NightTrail firstNight{{"look", "correct", "listen", "gone", "talk", "mom", "keep", "leave", "warn",
                                 "stare", "quiet", "told"},
                                "hot_food"};
    const NightTrail secondNight{
        {"close", "ok", "hot", "check", "wait", "name", "pull", "tell", "pocket", "sell", "hide", "ask"},
        "mirror"};
    const NightTrail thirdNight{{"query", "promise", "wait", "label", "punch", "conductor", "decode", "shen",
                                 "list", "answer", "thank", "glass"},
                                "backup_phone"};
    const NightTrail burntEvidence{{"pick", "accident", "play", "door", "dark", "more", "burn", "let_in",
                                    "not_me", "open", "yes", "call", "mirror"},
                                   "doorbell"};
    const NightTrail lastNightBeforeTheChoice{
        {"log", "realize", "obey", "fare", "wait", "coffee", "route", "list", "done", "who", "letter"}, ""};
    auto lastNightEndingOn = [&](const char* choice) {
        NightTrail night = lastNightBeforeTheChoice;
        night.choices.emplace_back(choice);
        return night;
    };
    const std::vector<EndingTrail> trails = {
        {"hidden_true_last_guest",
         {{{"look", "obey", "listen", "truth", "prints", "read", "give", "promise", "stare", "count", "lie"},
           "hot_food"},
          {{"read", "same", "hot", "pay", "wait", "sell", "pull", "tell", "pocket", "refuse", "hide", "food"},
           "new_light"},
          {{"query", "ask", "wait", "help", "punch", "conductor", "decode", "shen", "list", "lin", "nod",
            "glass"},
           "camera"},
          {{"pick", "why", "ignore", "light", "more", "keep", "let_in", "not_me", "open", "where", "no",
            "skip"},
           "doorbell"},
          {{"log", "realize", "refuse", "fare", "wait", "drive", "route", "list", "done", "clerk", "letter",
            "names"},
           ""}}},
        {"good_morning_witness",
         {firstNight,
          secondNight,
          thirdNight,
          {{"pick", "accident", "play", "door", "dark", "more", "keep", "let_in", "not_me", "open", "hang",
            "no", "skip"},
           "camera"},
          {{"log", "close", "hang", "fare", "camera", "coffee", "wait", "who", "kept", "witness"}, ""}}},
        {"bad_next_clerk", {firstNight, secondNight, thirdNight, burntEvidence, lastNightEndingOn("lock")}},
        {"unknown_off_map", {firstNight, secondNight, thirdNight, burntEvidence, lastNightEndingOn("board")}},
    };
    const auto nights = ShippedNights();
    for (const auto& trail : trails) {
        SCOPED_TRACE(trail.endingId);
        Core::GameState state;
        for (std::size_t night = 0; night < trail.nights.size(); ++night) {
            SCOPED_TRACE("night " + std::to_string(night + 1));
            ASSERT_EQ(state.currentNight, static_cast<int>(night + 1));
            Narrative::NarrativeSession session(&nights[night], &state);
            const Narrative::EventNode* terminal = PlayNight(session, trail.nights[night]);
            ASSERT_NE(terminal, nullptr);
            if (Systems::EndOfNightService::Classify(state, *terminal) ==
                Systems::EndOfNightService::Kind::Ending) {
                Systems::EndOfNightService::FinishEnding(state);
                break;
            }
            Systems::EndOfNightService::Settle(state);
            std::string offered;
            bool onOffer = false;
            for (const auto& piece : Systems::EndOfNightService::Offer(state)) {
                offered += piece.Id() + " ";
                onOffer = onOffer || piece.Id() == trail.nights[night].upgrade;
            }
            ASSERT_TRUE(onOffer) << trail.nights[night].upgrade << " is not among: " << offered;
            std::string error;
            ASSERT_TRUE(
                Systems::EndOfNightService::TrySelectUpgrade(state, trail.nights[night].upgrade, 5, error))
                << "offered: " << offered << error;
        }
        EXPECT_TRUE(state.HasEnding(trail.endingId));
        EXPECT_TRUE(state.HasFlag("game_complete"));
    }
}
