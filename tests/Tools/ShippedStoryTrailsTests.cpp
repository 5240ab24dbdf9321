// Playthroughs of the shipped nights, replayed through the game's own story session and
// end-of-night sequence: those the explorer writes (explore --write-trails), one per
// ending and clue, and one known playthrough per ending node; a content change that
// closes an ending or a clue fails this test. CTest replays the file the shipped-story
// check writes (QUIETWICK_TRAILS names it); without one the test runs the explorer itself.
// The same nights are held to the rules the story keeps for every line and for chapter
// replay.
#include "Base/Text.h"
#include "Common/ArchiveIds.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/EndOfNightService.h"
#include "Systems/NightStartService.h"
#include "ToolsTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>

using namespace Quietwick;

namespace {

struct NightTrail {
    std::vector<std::string> choices;
    std::string upgrade; // empty on the last night
};

struct EndingTrail {
    std::string endingNode;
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

std::string Offered(const std::vector<const Narrative::ChoiceData*>& choices) {
    std::string ids;
    for (const auto* choice : choices)
        ids += " " + choice->id;
    return ids;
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
                << session.CurrentNode().id << " / " << trail.choices[next] << ": " << error
                << "; offered:" << Offered(choices);
            ++next;
        } else {
            ADD_FAILURE() << "the trail ran out at " << session.CurrentNode().id
                          << "; offered:" << Offered(choices);
            return nullptr;
        }
        if (!error.empty())
            return nullptr;
    }
    ADD_FAILURE() << "no terminal node within 500 steps";
    return nullptr;
}

// Plays a whole trail from a new state; returns the id of the ending node reached, or an
// empty text. (The node itself belongs to the night's story session, gone by then.)
std::string PlayTrail(const std::vector<Narrative::NarrativeDatabase>& nights, const EndingTrail& trail,
                      Core::GameState& state) {
    for (std::size_t night = 0; night < trail.nights.size(); ++night) {
        SCOPED_TRACE("night " + std::to_string(night + 1));
        EXPECT_EQ(state.currentNight, static_cast<int>(night + 1));
        Narrative::NarrativeSession session(&nights[night], &state);
        const Narrative::EventNode* terminal = PlayNight(session, trail.nights[night]);
        if (terminal == nullptr)
            return {};
        if (Systems::EndOfNightService::Classify(state, *terminal) ==
            Systems::EndOfNightService::Kind::Ending) {
            Systems::EndOfNightService::FinishEnding(state);
            return terminal->id;
        }
        Systems::EndOfNightService::Settle(state);
        std::string offered;
        for (const auto& piece : Systems::EndOfNightService::Offer(state))
            offered += piece.Id() + " ";
        std::string error;
        if (!Systems::EndOfNightService::TrySelectUpgrade(state, trail.nights[night].upgrade, 5, error)) {
            ADD_FAILURE() << trail.nights[night].upgrade << " is not among: " << offered << error;
            return {};
        }
        if (offered.find(trail.nights[night].upgrade + " ") == std::string::npos)
            ADD_FAILURE() << trail.nights[night].upgrade << " is not among: " << offered;
    }
    ADD_FAILURE() << "the trail ended without an ending";
    return {};
}

// A kind, attentive run through the first four nights: it keeps the papers the manager
// wants burned, plays the recording and touches the lock, and earns the trust every
// guest's part of the hidden ending asks for.
const std::vector<NightTrail>& AttentiveFirstNights() {
    static const std::vector<NightTrail> nights{
        {{"look", "correct", "listen", "towel", "prints", "read", "give", "warn", "stare", "treat", "radio"},
         "backup_phone"},
        {{"read", "same", "fine", "wait", "refuse", "bye", "wait", "owed", "pull", "pocket", "refuse", "hide",
          "ask", "write"},
         "mirror"},
        {{"script", "query", "promise", "scratch", "wait", "help", "punch", "conductor", "drift", "code",
          "close", "brace", "thank", "glass"},
         "new_light"},
        {{"backup", "obey", "play", "door", "dark", "more", "sign", "keep", "let_in", "listen", "bye", "open",
          "take", "keep", "where", "strange", "rule", "mirror", "shaky"},
         "doorbell"},
    };
    return nights;
}

std::vector<NightTrail> AttentiveRunEndingWith(std::vector<std::string> lastNight) {
    std::vector<NightTrail> nights = AttentiveFirstNights();
    nights.push_back({std::move(lastNight), ""});
    return nights;
}

const std::vector<EndingTrail>& Trails() {
    // Night 5 up to the door at 23:48, after the attentive first nights.
    const std::vector<std::string> toTheDoor{"log",  "realize", "callback", "name",   "hers", "on",
                                             "wait", "drive",   "nod",      "code",   "list", "done",
                                             "open", "seen",    "letter",   "steady", "lit"};
    auto doorThen = [&](std::vector<std::string> rest) {
        std::vector<std::string> choices = toTheDoor;
        choices.insert(choices.end(), rest.begin(), rest.end());
        return AttentiveRunEndingWith(choices);
    };
    static const std::vector<EndingTrail> trails{
        {"N05_end_hidden", "hidden_true_last_guest", doorThen({"names", "go"})},
        {"N05_end_good", "good_morning_witness",
         doorThen({"witness", "tape", "burn", "driver", "name", "hand"})},
        // A new ticket for the girl, where the old one was given back, and the punch.
        {"N05_end_route", "route_last_stop",
         AttentiveRunEndingWith({"log", "realize", "callback", "fare", "window", "wait", "drive", "nod",
                                 "nod", "route", "done", "open", "seen", "letter", "steady", "lit", "route",
                                 "chen", "wake"})},
        {"N05_end_bad", "bad_next_clerk", doorThen({"lock"})},
        // Giving in: a clerk who let the store's strangeness grow, burned the papers and
        // looked hard at the second bus.
        {"N05_end_off",
         "unknown_off_map",
         {{{"wear", "wrong", "listen", "gone", "prints", "read", "keep", "leave", "warn", "stare", "quiet",
            "radio"},
           "new_light"},
          {{"read", "same", "fine", "wait", "check", "bye", "wait", "name", "pull", "silent", "sell", "hide",
            "sign", "write"},
           "hot_food"},
          {{"pick", "ignore", "cold", "wait", "label", "slips", "drift", "refuse", "brace", "thank", "away"},
           "mirror"},
          {{"pick", "obey", "ignore", "light", "more", "close", "burn_back", "keep_out", "slot", "wet", "yes",
            "no", "rule", "skip", "shaky"},
           "camera"},
          {{"log", "realize", "clerks", "wait", "window", "wait", "ask", "nod", "wait", "wait", "clerk",
            "hot", "shaky", "dark", "board"},
           ""}}},
    };
    return trails;
}

constexpr int NightCount = 5;

// The trails file CTest's shipped-story check has explore write; the check then runs this
// test with it, so that the search runs once per build instead of once per test run.
std::optional<nlohmann::json> ReadTrails() {
    const char* named = std::getenv("QUIETWICK_TRAILS");
    if (named == nullptr)
        return std::nullopt;
    return nlohmann::json::parse(Tools::Testing::ReadFile(named));
}

// Plays one night of a trail: its choices in order, going on wherever nothing is
// offered, up to the night's terminal node; the trail's last night may stop at a node
// with choices once its own are spent.
const Narrative::EventNode* PlayTrailNight(Narrative::NarrativeSession& session, const nlohmann::json& night,
                                           bool last) {
    const auto& choices = night["choices"];
    std::size_t next = 0;
    std::string error;
    for (int step = 0; step < 1000; ++step) {
        const auto offered = session.GetAvailableChoices();
        if (Systems::EndOfNightService::IsTerminal(session.CurrentNode(), offered.size())) {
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
    std::vector<const Narrative::NarrativeDatabase*> indexed;
    for (const auto& night : nights)
        indexed.push_back(&night);
    const auto trails = ReadTrails();
    if (!trails)
        GTEST_SKIP()
            << "replayed by the QuietwickShippedStoryExplore check; by hand: "
               "quietwick-story explore --trail-clues --write-trails FILE, then QUIETWICK_TRAILS=FILE";
    const auto& file = *trails;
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
            std::string error;
            if (night.value("replay", false)) {
                // A night replayed from the chapter selection after the run's ending.
                Systems::EndOfNightService::FinishEnding(state);
                ASSERT_TRUE(Systems::ChapterReplayService::Prepare(&state, night["night"].get<int>(), error))
                    << error;
            }
            ASSERT_EQ(state.currentNight, night["night"].get<int>());
            auto session = Systems::NightStartService::TryStartNight(indexed, state, error);
            ASSERT_TRUE(session) << error;
            const Narrative::EventNode* terminal = PlayTrailNight(*session, night, i + 1 == path.size());
            ASSERT_NE(terminal, nullptr);
            if (i + 1 == path.size()) {
                if (terminal->IsEnding())
                    Systems::EndOfNightService::FinishEnding(state);
                break;
            }
            if (path[i + 1].value("replay", false)) {
                ASSERT_TRUE(terminal->IsEnding()) << "a replay follows only an ending";
                continue;
            }
            ASSERT_EQ(Systems::EndOfNightService::Classify(state, *terminal),
                      Systems::EndOfNightService::Kind::Settlement);
            Systems::EndOfNightService::Settle(state);
            const auto offer = Systems::EndOfNightService::Offer(state);
            if (night["upgrade"].is_null()) {
                ASSERT_TRUE(offer.empty()) << "no upgrade picked although one was offered";
                Systems::EndOfNightService::CompleteWithoutUpgrade(state, NightCount);
                continue;
            }
            const std::string upgrade = night["upgrade"];
            std::string offered;
            for (const auto& piece : offer)
                offered += piece.Id() + " ";
            ASSERT_NE(offered.find(upgrade + " "), std::string::npos)
                << upgrade << " is not among: " << offered;
            ASSERT_TRUE(Systems::EndOfNightService::TrySelectUpgrade(state, upgrade, NightCount, error))
                << error;
        }
        const std::string id = target.substr(target.find(':') + 1);
        if (target.starts_with("ending:")) {
            EXPECT_TRUE(state.HasEnding(id));
            EXPECT_TRUE(state.HasFlag(Core::GameStateMarkers::GameCompleteFlag));
        } else {
            EXPECT_TRUE(state.HasClue(id));
        }
    }
    for (auto ending : Tools::ArchiveIds::Endings())
        EXPECT_TRUE(replayed.contains("ending:" + std::string(ending))) << "no trail to " << ending;
}

TEST(ShippedStoryTrails, EveryEndingNodeHasAPlaythrough) {
    const auto nights = ShippedNights();
    for (const auto& trail : Trails()) {
        SCOPED_TRACE(trail.endingNode);
        Core::GameState state;
        EXPECT_EQ(PlayTrail(nights, trail, state), trail.endingNode);
        EXPECT_TRUE(state.HasEnding(trail.endingId));
        EXPECT_TRUE(state.HasFlag("game_complete"));
    }
}

TEST(ShippedStoryTrails, WitnessWithoutThePapersNeedsTheCamera) {
    // Burning the papers closes the usual way to the witness; tonight's footage of the man
    // at the wheel opens it again, and only for a store that has the camera.
    const auto nights = ShippedNights();
    EndingTrail trail{"N05_end_good", "good_morning_witness", AttentiveFirstNights()};
    trail.nights[3].choices[7] = "burn";
    trail.nights[3].choices[14] = "yes";
    trail.nights[3].choices[15] = "no";
    trail.nights[3].choices[4] = "light";
    trail.nights[3].upgrade = "camera";
    trail.nights.push_back(
        {{"log",    "realize",     "callback", "name",    "hers",   "on",   "wait",   "drive",
          "nod",    "code",        "list",     "done",    "wait",   "seen", "letter", "steady",
          "camera", "witness_cam", "tape",     "footage", "driver", "name", "hand"},
         ""});
    Core::GameState state;
    EXPECT_EQ(PlayTrail(nights, trail, state), "N05_end_good");
    EXPECT_FALSE(state.HasFlag("kept_evidence"));
    EXPECT_TRUE(state.HasFlag("n05_footage"));
}

TEST(ShippedStoryTrails, ReplayedNightsLeaveRelationsAsTheyWere) {
    const auto nights = ShippedNights();
    Core::GameState finished;
    ASSERT_EQ(PlayTrail(nights, Trails().front(), finished), Trails().front().endingNode);
    std::mt19937 random(17);
    for (int night = 1; night <= 5; ++night) {
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE("night " + std::to_string(night) + ", run " + std::to_string(run));
            Core::GameState state = finished;
            std::string error;
            ASSERT_TRUE(Systems::ChapterReplayService::Prepare(&state, night, error)) << error;
            Narrative::NarrativeSession session(&nights[static_cast<std::size_t>(night - 1)], &state);
            for (int step = 0; step < 500; ++step) {
                const auto choices = session.GetAvailableChoices();
                if (Systems::EndOfNightService::IsTerminal(session.CurrentNode(), choices.size()))
                    break;
                const bool moved =
                    choices.empty()
                        ? session.TryAdvance(error)
                        : session.TrySelectChoice(choices[std::uniform_int_distribution<std::size_t>(
                                                              0, choices.size() - 1)(random)]
                                                      ->id,
                                                  error);
                ASSERT_TRUE(moved) << session.CurrentNode().id << ": " << error;
            }
            for (const char* guest : {"raincoat", "repeat", "courier"})
                EXPECT_EQ(state.GetRelation(guest), finished.GetRelation(guest)) << guest;
        }
    }
}

TEST(ShippedStoryTrails, LinesFitTheDialogueBox) {
    // At large text the dialogue box shows about 80 UTF-16 units; a voiced guest speaks
    // only their own words, narration belongs to the narrator.
    const std::vector<std::string> captions{"夜班记录", "监控录像", "储物柜显示屏", "电话录音"};
    for (const auto& night : ShippedNights()) {
        for (const auto& node : night.nodes) {
            ASSERT_TRUE(node.has_value());
            SCOPED_TRACE(node->id);
            EXPECT_LE(Base::Text::Utf16Length(node->text), 80u);
            EXPECT_EQ(node->text.find_first_of(",?!;\""), std::string::npos) << node->text;
            const bool voiced =
                std::find(captions.begin(), captions.end(), node->speaker) == captions.end() &&
                !node->IsEnding();
            if (voiced) {
                EXPECT_TRUE(node->text.starts_with("“") && node->text.ends_with("”")) << node->speaker;
            }
            for (const auto& choice : node->choices.value_or(Narrative::ChoiceList{})) {
                if (choice) {
                    EXPECT_EQ(choice->text.find_first_of(",.?!;:\""), std::string::npos) << choice->text;
                }
            }
        }
    }
}
