#pragma once

#include "Systems/NightFlow.h"

#include <string_view>

// What the game screen tells the player when a save was written under older nights, in one
// line each; the ids and the detail go to the log.
namespace Quietwick::UI::StoryUpdateNotices {

inline constexpr std::string_view ResumedAtNightStart =
    "剧情更新后，存档停在的那一段已经不在了，从本夜开头接着读；营业额、精神、线索和关系都还在。";
inline constexpr std::string_view ResumedEarlier =
    "剧情更新后，存档停在的那一段改写了，从稍早一点的地方接着读；营业额、精神、线索和关系都还在。";
inline constexpr std::string_view ResumedFromBackup = "存档停在的这一夜打不开了，从最近的备份接着读。";
// A continued save whose night opens neither from the save nor from its backup.
inline constexpr std::string_view NightDoesNotOpen =
    "这份存档接不上现在的剧情，这一夜没能打开。存档原样留着，没有被改动；可以回主菜单开始新的夜班。";
inline constexpr std::string_view BackToMenu = "返回主菜单";

// The line for an update the night opened after; empty for none.
constexpr std::string_view For(Systems::StoryUpdate update) {
    switch (update) {
    case Systems::StoryUpdate::ResumedAtNightStart:
        return ResumedAtNightStart;
    case Systems::StoryUpdate::ResumedEarlier:
        return ResumedEarlier;
    case Systems::StoryUpdate::ResumedFromBackup:
        return ResumedFromBackup;
    case Systems::StoryUpdate::None:
        break;
    }
    return {};
}

} // namespace Quietwick::UI::StoryUpdateNotices
