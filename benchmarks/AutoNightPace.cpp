// How long auto takes to read the first night of the shipped story, in the game's own time:
// a new game with auto on and the voices playing at the mixer's pace, the first choice taken
// as soon as it is ready (auto stops at every choice; the taps are not counted), to the
// settlement. Prints the lines auto went on from, the seconds it spent on them and the
// seconds per line.
//
//   QuietwickAutoNightPace [TEXT_SPEED 0|1|2] [WAIT_FOR_VOICE 0|1]
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "UI/Game/GameScene.h"
#include "UI/PrototypeAudioController.h"
#include "UI/Theme.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Quietwick;
using Paths = UI::GameScenePaths;

int main(int argc, char** argv) {
    const int textSpeed = argc > 1 ? std::atoi(argv[1]) : 1;
    const bool waitForVoice = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "quietwick-auto-pace";
    std::filesystem::remove_all(data);

    Engine::AudioMixer mixer(UI::PrototypeAudioController::SampleRate);
    Engine::Headless::HeadlessOptions options;
    options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
    options.dataDirectory = data.string();
    Engine::Headless::HeadlessHost host(options);
    host.Platform().UseMixer(mixer);
    host.Preferences().SetInt(Systems::GameSettingsService::TextSpeedKey, textSpeed);
    Systems::ReaderSettingsData reading;
    reading.autoAdvance = true;
    reading.autoWaitsForVoice = waitForVoice;
    Systems::ReaderSettingsService::Save(reading, host.Preferences());
    UI::RegisterGameScene(host.Engine());
    Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::NewGame);
    if (!host.Start(Launch::SceneNames::Game)) {
        std::fprintf(stderr, "the game scene did not start\n");
        return 1;
    }

    const auto frame = [&] {
        mixer.Render(UI::PrototypeAudioController::SampleRate / 30);
        host.StepFrame();
    };
    double autoSeconds = 0;
    int lines = 0; // the lines auto went on from
    std::string shown = host.LabelText(Paths::Dialogue).value_or("");
    for (int step = 0; step < 200000 && !host.IsActive(Paths::SettlementPanel); ++step) {
        if (host.IsActive(Paths::Choices)) {
            // Wait for the choice to be ready, as a player would, without counting it.
            const Engine::GameObject* choices = host.Engine().Find(Paths::Choices);
            std::string first;
            for (std::size_t i = 0; choices != nullptr && i < choices->ChildCount(); ++i) {
                const Engine::GameObject& child = choices->Child(i);
                if (child.ActiveSelf() && !child.IsDestroyed()) {
                    first = std::string(Paths::Choices) + "/" + child.Name();
                    break;
                }
            }
            const auto* look =
                first.empty() ? nullptr : host.Engine().Find(first)->GetComponent<UI::Theme::ButtonLook>();
            while (look != nullptr && look->Waiting()) {
                frame();
            }
            if (first.empty() || !host.Press(first)) {
                std::fprintf(stderr, "no choice to take\n");
                return 1;
            }
            frame();
            host.Press(Paths::AutoButton); // auto stopped at the choice: on again
        } else if (host.IsActive(Paths::ContinueButton) && !host.IsClickable(Paths::AutoButton)) {
            host.Press(Paths::ContinueButton); // the night's last line: into the settlement
            frame();
            host.Press(Paths::ContinueButton);
        } else {
            frame();
            autoSeconds += Engine::Headless::HeadlessHost::DefaultFrameSeconds;
            if (host.LabelText(Paths::Dialogue).value_or("") != shown) {
                ++lines;
            }
        }
        shown = host.LabelText(Paths::Dialogue).value_or("");
    }
    std::filesystem::remove_all(data);
    std::printf("text speed %d, auto waits for the voice: %s\n", textSpeed, waitForVoice ? "yes" : "no");
    std::printf("%d lines, %.1f s in auto, %.2f s a line\n", lines, autoSeconds, autoSeconds / lines);
    return 0;
}
