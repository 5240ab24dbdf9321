#pragma once

#include <string_view>

namespace Quietwick::Engine {
class Runtime;
class Scene;
} // namespace Quietwick::Engine

namespace Quietwick::UI {

// The first scene: the night-shift backdrop the launcher leaves after one frame.
void BuildBootstrapScene(Engine::Scene& scene);
// The main menu, laid out for a portrait phone (1080 reference pixels wide, 1920 or taller):
//   MainMenuCanvas                   background and the MainMenuController
//     SafeArea/Header/{Title, Tagline}
//     SafeArea/Menu/{ContinueButton, NewGameButton, ChapterButton, ArchiveButton,
//                    SettingsButton, PolicyButton}
//     SafeArea/NoticeText            a line about the save, shown only when there is one
//     ChapterPanel, SettingsPanel, PolicyPanel, ArchivePanel, TutorialPanel,
//     NewGameConfirmationPanel: overlays, each with SafeArea/Card holding its title,
//       content and buttons; text that can grow scrolls (a ScrollView at .../Scroll):
//       TutorialPanel: BodyView/Scroll/Body, DismissButton
//       ChapterPanel: Note, List/Chapter_1..5, ChapterButtonTemplate, CloseButton
//       SettingsPanel: Body/Content/{MasterVolumeSlider, ..., SkipReadButton}, CloseButton
//                      (BuildSettingsPanel)
//       PolicyPanel: BodyView/Scroll/Body, CloseButton
//       ArchivePanel: GuestsTab, CluesTab, EndingsTab, Page/Scroll/Content, CloseButton
//                     (BuildArchivePanel)
//       NewGameConfirmationPanel: Question, ConfirmButton, CancelButton
void BuildMainMenuScene(Engine::Scene& scene);

// Registers "Bootstrap" and "MainMenu" on the runtime.
void RegisterMenuScenes(Engine::Runtime& runtime);

// The player-facing texts of the tutorial, policies and new-game confirmation panels.
inline constexpr std::string_view TutorialText =
    "欢迎上岗。今晚起，你是这家便利店的夜班店员。\n\n"
    "• "
    "台词逐字出现时，轻触屏幕任意处（选项也可以），台词会立刻完整显示；没有选项时，再轻触一次或点「继续」，故"
    "事"
    "继续。\n"
    "• "
    "出现选项时，在屏幕下方选择你的应对；选项较多时可上下滑动。营业额、精神、异常三项数值，以及你与顾客的关系"
    "，都会随之变化，变化会在对话框上方短暂提示。\n"
    "• 留意那些不对劲的细节。发现的线索会自动记入「顾客档案」，对话框上方也会提示。\n"
    "• "
    "每个夜班结束时会打出一张交接小票，结算营业额并让你歇口气；再从设备中挑选一件带进下一夜，进入下一夜前还可"
    "以改选。\n"
    "• 点「历史」或在对话框上向上滑动，可以回看本次读过的台词和做过的选择，轻触一句即可重听语音。「自动」"
    "会按你设定的文字速度留出阅读时间后继续（可在设置里选择是否等语音说完）；「快进」只跳过以前读过的台词，遇"
    "到新台词或选项就会停下。\n"
    "• "
    "每一步都会自动存档。随时可以暂停、调整设置、返回主菜单，下次从「继续游戏」接着值班；返回键会关闭当前打开"
    "的"
    "面板。\n"
    "\n"
    "五个夜班，四种结局。天亮之前，记住你看到的一切。";
inline constexpr std::string_view NewGameWarningText =
    "现有存档将被新的夜班覆盖：进度、顾客档案与已解锁的章节都会清空，且无法恢复。";
inline constexpr std::string_view PolicyText =
    "• 本游戏无需联网，不含广告、统计或任何第三方服务。\n"
    "• 存档与已读记录（快进用）只保存在本机的应用数据目录中；设置只保存在本机的偏好设置里。\n"
    "• 我们不收集、不上传、不分享任何个人信息或游戏数据。\n"
    "• 删除游戏的应用数据，即可清除全部存档与设置。\n\n"
    "本作品纯属虚构。故事中的人物、线路与事件如有雷同，纯属巧合。";

} // namespace Quietwick::UI
