#pragma once

#include "Engine/Assets/AssetLoader.h"
#include "Engine/Log/Logger.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Text/FontLibrary.h"

namespace Quietwick::Engine {

// A runtime with what a host owns for it: the log, the asset loader and the fonts, lent to the
// scenes through the runtime's services. They are made before the runtime and destroyed after
// it, since objects release assets and labels drop glyphs as the scenes are torn down.
class HostedRuntime {
public:
    explicit HostedRuntime(IPlatform& platform, RuntimeOptions options = {});
    HostedRuntime(const HostedRuntime&) = delete;
    HostedRuntime& operator=(const HostedRuntime&) = delete;

    Runtime& Engine() { return _runtime; }
    Logger& Log() { return _log; }
    AssetLoader& Assets() { return _assets; }
    FontLibrary& Fonts() { return _fonts; }

private:
    Logger _log;
    AssetLoader _assets;
    FontLibrary _fonts;
    Runtime _runtime;
};

} // namespace Quietwick::Engine
