// Saves and loads through the web backend's file system, with a fault or a crash at any
// file call, for web/tests/save-protocol.test.mjs. The Node test drives it: it saves a few
// states, breaks one save at each step in turn, throws the page's memory away, starts a
// new instance from the browser's store and checks what it finds there.

#include "Engine/Backends/Web/WebFileSystem.h"
#include "Engine/Backends/Web/WebLibrary.h"
#include "FaultInjectingFileSystem.h"
#include "Systems/SaveService.h"

#include <emscripten/emscripten.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

using namespace Quietwick;

namespace {

const char* Reply(const nlohmann::json& value) {
    static std::string text;
    text = value.dump();
    return text.c_str();
}

std::string SaveDirectory() {
    return std::string(getenv("QUIETWICK_DATA_DIR")) + "/" + Systems::SaveService::DirectoryName;
}

} // namespace

extern "C" {

// Saves a state whose money is `money`. With crashAfter >= 0 the page dies after that many
// file calls (every later call does nothing); with failCall >= 0 that call fails with EIO.
// Replies {"ok", "error", "calls"}.
EMSCRIPTEN_KEEPALIVE const char* quietwick_probe_save(int money, int crashAfter, int failCall) {
    auto faults = std::make_shared<Engine::FaultInjectingFileSystem>();
    if (crashAfter >= 0)
        faults->CrashAfter(static_cast<std::size_t>(crashAfter));
    if (failCall >= 0)
        faults->FailCall(static_cast<std::size_t>(failCall), EIO);
    Systems::SaveService saves(SaveDirectory(), std::make_shared<Engine::Web::WebFileSystem>(faults));
    Core::GameState state;
    state.money = money;
    const auto result = saves.Save(&state);
    return Reply({{"ok", result.Success()}, {"error", result.Error()}, {"calls", faults->CallCount()}});
}

// What the game's storage reports of the browser's store: the errno value of the latest
// commit that failed, or 0.
EMSCRIPTEN_KEEPALIVE int quietwick_probe_store_error() {
    return Engine::Web::WebFileSystem::StoreErrorOf(quietwick_web_store_error());
}

// Loads as the game does. Replies {"ok", "fromBackup", "money", "error"}.
EMSCRIPTEN_KEEPALIVE const char* quietwick_probe_load() {
    Systems::SaveService saves(SaveDirectory(), std::make_shared<Engine::Web::WebFileSystem>());
    const auto result = saves.Load();
    return Reply({{"ok", result.Success()},
                  {"fromBackup", result.LoadedFromBackup()},
                  {"money", result.Data() ? result.Data()->money : -1},
                  {"error", result.Error()}});
}
}

int main() {
    return 0;
}
