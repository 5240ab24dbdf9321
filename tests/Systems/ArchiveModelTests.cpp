/*
 * Checks what the archive tells the player about a saved game: whether it has pages at all, and
 * what the guests, clues and endings pages say. The tests about loading go through a Slot, which
 * keeps a real save file in a temporary directory, and read it with ArchiveModel::Read. The tests
 * of wording hand a GameState straight to the static page functions, so no disk is involved.
 */
#include "DiskFileSystem.h"
#include "Systems/ArchiveModel.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace Quietwick;
using Core::GameState;
using Systems::ArchiveModel;
using Systems::SaveService;
using Page = ArchiveModel::Page;

namespace {

// A save slot on disk for one test. The directory is declared before the service because the
// service's path is built from it; it is also destroyed after the service.
struct Slot {
    TestSupport::TemporaryDirectory data;
    SaveService saves{data / SaveService::DirectoryName, Engine::DiskFileSystem()};

    // Puts raw text where the save belongs, bypassing the service, so a test can place content
    // that Save would not write. The folder is created first because nothing has been saved in a
    // fresh slot.
    void Write(const std::string& text) {
        std::filesystem::create_directories(saves.Directory());
        TestSupport::WriteAll(saves.SavePath(), text);
    }
};

} // namespace

// Each case prepares a slot, reads it and expects all three pages or none. A missing service and
// an empty slot give the same friendly text and no error, while a file that is there but
// unreadable gives the failure text and a LoadError.
TEST(ArchiveModel, PagesOnlyWhenTheSaveLoadsAndOtherwiseTheReasonInChinese) {
    struct Case {
        const char* what;
        std::function<void(Slot&)> arrange;
        bool noService;
        bool pages;
        const char* opening; // its start
        bool logged;
    };
    // The two unreadable files differ in kind: "[]" is valid JSON with the wrong root, and the
    // other stops before its closing brace. The player sees the same text for both.
    const Case cases[] = {
        {"no save service", [](Slot&) {}, true, false,
         "尚无顾客档案。\n在夜班中观察异常，线索会自动记录在这里。", false},
        {"an empty slot", [](Slot&) {}, false, false,
         "尚无顾客档案。\n在夜班中观察异常，线索会自动记录在这里。", false},
        {"not an object", [](Slot& s) { s.Write("[]"); }, false, false,
         "档案读取失败：\n存档读不出来，原文件还留在存档文件夹里，没有被改动。", true},
        {"cut short", [](Slot& s) { s.Write("{\"money\": 5"); }, false, false,
         "档案读取失败：\n存档读不出来，原文件还留在存档文件夹里，没有被改动。", true},
        {"a save", [](Slot& s) { ASSERT_TRUE(s.saves.Save(std::make_unique<GameState>().get()).Success()); },
         false, true, "核心顾客\n\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slot slot;
        // An ASSERT failing inside a lambda leaves only that lambda, so the checks below still run
        // for the case.
        c.arrange(slot);
        const ArchiveModel model = ArchiveModel::Read(c.noService ? nullptr : &slot.saves);
        EXPECT_EQ(model.HasPages(), c.pages);
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(model.OpeningText().rfind(c.opening, 0), 0u) << model.OpeningText();
        EXPECT_EQ(!model.LoadError().empty(), c.logged) << model.LoadError();
        for (Page page : {Page::Guests, Page::Clues, Page::Endings}) {
            EXPECT_EQ(model.PageText(page).has_value(), c.pages);
        }
    }
}

TEST(ArchiveModel, EachGuestShowsTheRelationAsANumberAndInWords) {
    // The story moves relations in steps of 5 and 10 and tests them at 15 to 35: the words
    // change at 0, 15 and 30.
    const std::pair<int, const char*> steps[] = {
        {-20, "印象：心存戒备"},  {-1, "印象：心存戒备"},       {0, "印象：尚未熟识"},
        {1, "印象：渐渐熟悉"},    {14, "印象：渐渐熟悉"},       {15, "印象：愿意信任你"},
        {29, "印象：愿意信任你"}, {30, "印象：把心事托付给你"}, {100, "印象：把心事托付给你"},
    };
    for (const auto& [relation, words] : steps) {
        SCOPED_TRACE(relation);
        GameState state;
        state.relations = {{"repeat", relation}};
        const std::string page = ArchiveModel::GuestsPage(state);
        // The id "repeat" belongs to the first guest. At 14 the block reads "关系 14" with the
        // second wording, at 15 the wording moves up. The blank line at its end separates the
        // guests.
        const std::string expected = "陈默（重复购买的人）   关系 " + std::to_string(relation) + "\n" +
                                     words + "\n被困在第七杯咖啡之前的时间循环。\n\n";
        EXPECT_NE(page.find(expected), std::string::npos) << page;
        // The other two have no relation yet.
        EXPECT_NE(page.find("林晴（红色雨衣女孩）   关系 0\n印象：尚未熟识\n"), std::string::npos);
        // Matching the end of the page also shows that no blank line follows the last guest.
        EXPECT_TRUE(page.ends_with(
            "周鹤（戴灰帽的快递员）   关系 0\n印象：尚未熟识\n七年前的售票员，仍在投递事故遗留物。"));
    }
}

TEST(ArchiveModel, CluesAreNamedInTheOrderFoundAndAnUnknownOneByItsId) {
    GameState state;
    EXPECT_EQ(ArchiveModel::CluesPage(state), "已发现线索 0\n\n• 暂无");
    state.unlockedClues = {"locker_017_label", "clue_from_a_new_night", "dry_raincoat"};
    EXPECT_EQ(ArchiveModel::CluesPage(state),
              "已发现线索 3\n\n• 十七号柜快递单\n• clue_from_a_new_night\n• 不会沾水的雨衣");
    EXPECT_EQ(ArchiveModel::ClueName("Dry_Raincoat"), "Dry_Raincoat") << "ids match exactly";
}

TEST(ArchiveModel, EndingsReachedShowTheirTitleAndTheOthersStayLocked) {
    GameState state;
    EXPECT_EQ(ArchiveModel::EndingsPage(state),
              "结局图鉴\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？");
    // Two of these ids are in the catalog; the third adds no row, so the page still has five
    // entries. An unknown clue, by contrast, is listed by its id.
    state.unlockedEndings = {"unknown_off_map", "good_morning_witness", "an_ending_of_a_newer_story"};
    EXPECT_EQ(ArchiveModel::EndingsPage(state),
              "结局图鉴\n\n◆ 清晨的证人\n\n◇ ？？？\n\n◆ 地图之外\n\n◇ ？？？\n\n◇ ？？？")
        << "in the catalog's order, whatever the order reached";
}

TEST(ArchiveModel, TheModelShowsTheStateOfItsReadingNotALaterSave) {
    Slot slot;
    GameState state;
    state.unlockedClues = {"dry_raincoat"};
    ASSERT_TRUE(slot.saves.Save(&state).Success());
    const ArchiveModel model = ArchiveModel::Read(&slot.saves);
    // Overwrites the save on disk after the model was read: the earlier model still counts one
    // clue, a new reading counts none.
    state.unlockedClues = {};
    ASSERT_TRUE(slot.saves.Save(&state).Success());
    EXPECT_EQ(model.PageText(Page::Clues), "已发现线索 1\n\n• 不会沾水的雨衣");
    EXPECT_EQ(ArchiveModel::Read(&slot.saves).PageText(Page::Clues), "已发现线索 0\n\n• 暂无");
    EXPECT_EQ(model.OpeningText(), model.PageText(Page::Guests));
}
