#pragma once

#include "DiskFileSystem.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/Scene.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/ReadNodeStore.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/GameScreenController.h"
#include "UI/Game/TypewriterText.h"
#include "UI/PrototypeAudioController.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Quietwick::UI::Testing {

// The game scene over the reader fixture nights (three lines and a choice, then two more;
// a second night of two lines and an ending), saving (and keeping the read set) in a data
// directory of the test's own, with a mixer for the voice. Launch is a start of the app: a
// new engine and preferences, the read set read again from its file and an empty history.
struct ReaderScreenTest : testing::Test {
    using Paths = GameScenePaths;

    TestSupport::TemporaryDirectory data;
    Engine::AudioMixer mixer{PrototypeAudioController::SampleRate};
    std::unique_ptr<Engine::Headless::HeadlessHost> host;

    void TearDown() override { host.reset(); }

    void Launch(Launch::GameLaunchMode mode) {
        host.reset();
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui"};
        options.dataDirectory = data.Path();
        host = std::make_unique<Engine::Headless::HeadlessHost>(options);
        host->Platform().UseMixer(mixer);
        Launch::GameBootstrap::InstallStartupHook(host->Engine());
        RegisterGameScene(host->Engine(), {{"reader_night1", "reader_night2"}, "portraits"});
        host->Engine().RegisterScene(std::string(Launch::SceneNames::MainMenu), [](Engine::Scene&) {});
        Launch::GameLaunchContext::SetMode(mode);
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
    }

    GameScreenController& Screen() const { return *host->Engine().FindFirst<GameScreenController>(); }
    TypewriterText& Typewriter() const { return *host->Engine().FindFirst<TypewriterText>(); }
    const PrototypeAudioController& Audio() const {
        return *host->Engine().FindFirst<PrototypeAudioController>();
    }
    const Engine::AudioSource& Voice() const { return Audio().DialogueVoiceChannel()->Source(); }
    std::string Text(const char* path) const { return host->LabelText(path).value_or("<missing>"); }
    Core::GameState Saved() const {
        const auto loaded =
            Systems::SaveService(data / Systems::SaveService::DirectoryName, Engine::DiskFileSystem()).Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Data().value_or(Core::GameState{});
    }
    std::string Node() const { return Saved().currentNodeId; }

    void PassDebounce() { host->StepSeconds(GameScreenController::RevealDebounceSeconds); }
    // As a player reads on: a tap finishes the line when it is still coming, another goes on.
    void Next() {
        if (Typewriter().IsPlaying()) {
            ASSERT_TRUE(host->Press(Paths::ContinueButton));
            PassDebounce();
        }
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
    }
    void Choose(const std::string& id) {
        if (Typewriter().IsPlaying()) {
            ASSERT_TRUE(host->Press(Paths::TapArea));
            PassDebounce();
        }
        ASSERT_TRUE(host->Press(std::string(Paths::Choices) + "/Choice_" + id));
    }

    // The history panel's rows as the player reads them: "speaker：text" for a line, the
    // title of a night, "› choice"; the text as shown, markup applied.
    std::vector<std::string> HistoryRows() const {
        std::vector<std::string> rows;
        const Engine::GameObject* content = host->Engine().Find(Paths::HistoryRows);
        for (std::size_t i = 0; content != nullptr && i < content->ChildCount(); ++i) {
            const Engine::GameObject& row = content->Child(i);
            if (row.IsDestroyed()) {
                continue;
            }
            const std::string path = std::string(Paths::HistoryRows) + "/" + row.Name();
            const std::string text = host->LabelVisibleText(path + "/Text").value_or("<no text>");
            const auto speaker = host->LabelVisibleText(path + "/Speaker");
            rows.push_back(speaker ? *speaker + "：" + text : text);
        }
        return rows;
    }
};

} // namespace Quietwick::UI::Testing
