#pragma once

#include <string_view>

namespace Quietwick::Engine {
class Runtime;
class Scene;
} // namespace Quietwick::Engine

namespace Quietwick::UI {

// The first scene: the night-shift backdrop the launcher leaves after one frame.
void BuildBootstrapScene(Engine::Scene& scene);
// The main menu, laid out for a portrait phone (1080 x 1920 reference pixels):
//   MainMenuCanvas                   background and the MainMenuController
//     SafeArea/Header/{Title, Tagline}
//     SafeArea/Menu/{ContinueButton, NewGameButton, ChapterButton, ArchiveButton,
//                    SettingsButton, PolicyButton}
//     SafeArea/NoticeText            a line about the save, shown only when there is one
//     ChapterPanel, SettingsPanel, PolicyPanel, ArchivePanel, TutorialPanel: overlays, each
//       with SafeArea/Card holding its title, content and buttons:
//       TutorialPanel: Body, DismissButton
//       ChapterPanel: List/Chapter_1..5, ChapterButtonTemplate, CloseButton
//       SettingsPanel: MasterVolumeSlider, AmbienceVolumeSlider, EffectsVolumeSlider,
//                      TextSpeedButton, VibrationButton, LargeTextButton, CloseButton
//       PolicyPanel: Body, CloseButton
//       ArchivePanel: GuestsTab, CluesTab, EndingsTab, Content, CloseButton
void BuildMainMenuScene(Engine::Scene& scene);

// Registers "Bootstrap" and "MainMenu" on the runtime.
void RegisterMenuScenes(Engine::Runtime& runtime);

// The player-facing texts of the tutorial and policies panels.
inline constexpr std::string_view TutorialText =
    "欢迎上岗。今晚起，你是这家便利店的夜班店员。\n\n"
    "• 轻触对话框，台词会立刻完整显示；再轻触一次，故事继续。\n"
    "• 出现选项时，选择你的应对。营业额、精神、异常三项数值，以及你与顾客的关系，都会随之变化。\n"
    "• 留意那些不对劲的细节。发现的线索会自动记入「顾客档案」。\n"
    "• 每个夜班结束时结算营业额，并从装备中挑选一件带进下一夜。\n"
    "• 每一步都会自动存档。随时可以离开，下次从「继续游戏」接着值班。\n\n"
    "五个夜班，四种结局。天亮之前，记住你看到的一切。";
inline constexpr std::string_view PolicyText =
    "• 本游戏无需联网，不含广告、统计或任何第三方服务。\n"
    "• 存档只保存在本机的应用数据目录中；设置只保存在本机的偏好设置里。\n"
    "• 我们不收集、不上传、不分享任何个人信息或游戏数据。\n"
    "• 删除游戏的应用数据，即可清除全部存档与设置。\n\n"
    "本作品纯属虚构。故事中的人物、线路与事件如有雷同，纯属巧合。";

} // namespace Quietwick::UI
