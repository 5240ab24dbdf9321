/*
 * Hands one log to the asset loader, the fonts and the runtime, then registers loader and fonts as
 * services.
 */
#include "Engine/Host/HostedRuntime.h"

namespace Quietwick::Engine {

HostedRuntime::HostedRuntime(IPlatform& platform, RuntimeOptions options)
    : _log(platform.LogSink()), _assets(platform.Assets(), _log), _fonts(_log, platform.Fonts()),
      _runtime(platform, _log, options) {
    _runtime.Services().Provide(_assets);
    _runtime.Services().Provide(_fonts);
}

} // namespace Quietwick::Engine
