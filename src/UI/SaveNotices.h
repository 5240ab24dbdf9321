#pragma once

#include "Systems/SaveService.h"

#include <string>
#include <string_view>
#include <vector>

// What the screens tell the player about the save, in one line each; the English detail
// goes to the log.
namespace Quietwick::UI::SaveNotices {

// Why progress could not be saved, as part of a sentence.
inline std::string_view Reason(Systems::SaveProblem problem) {
    switch (problem) {
    case Systems::SaveProblem::DiskFull:
        return "存储空间已满";
    case Systems::SaveProblem::NotWritable:
        return "存档文件夹不允许写入";
    case Systems::SaveProblem::InTheWay:
        return "存档的位置被别的文件占着";
    case Systems::SaveProblem::TooLarge:
        return "存档太大，存下来也读不回";
    case Systems::SaveProblem::None:
    case Systems::SaveProblem::Other:
        break;
    }
    return "写入存档时出了错";
}

// Shown when a save failed: on the menu after a chapter could not be prepared, and on the
// game screen (with RetryEveryStep after it) while saves fail.
inline std::string NotSaved(Systems::SaveProblem problem) {
    return "进度没能保存：" + std::string(Reason(problem)) + "。";
}
inline constexpr std::string_view RetryEveryStep = "之后每一步都会再试。";

// Shown once a save moved an unreadable save file out of the way (its name goes to the log).
inline constexpr std::string_view SetAside = "旧存档读不出来，已另外保存一份原样的备份，不会被覆盖。";

// Shown when the main save could not be read and the game went on from the backup.
inline std::string KeptUnread(std::string_view name) {
    return "主存档这次没能读出，已从上一份备份继续；主存档原样留作 " + std::string(name) + "，不会被覆盖。";
}

// The quit confirmation's question, true to the last save.
inline constexpr std::string_view QuitSaved = "确定退出游戏吗？\n进度已自动保存。";
inline std::string QuitNotSaved(Systems::SaveProblem problem) {
    return "确定退出游戏吗？\n最近的进度没能保存（" + std::string(Reason(problem)) + "），退出后会丢失。";
}

// The warning before leaving a night whose progress could not be saved.
inline std::string MenuNotSaved(Systems::SaveProblem problem) {
    return "返回主菜单吗？\n最近的进度没能保存（" + std::string(Reason(problem)) + "），返回后会丢失。";
}

} // namespace Quietwick::UI::SaveNotices
