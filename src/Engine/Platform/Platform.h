#pragma once

#include "Engine/Platform/AssetSource.h"
#include "Engine/Platform/AudioListener.h"
#include "Engine/Platform/FileExchange.h"
#include "Engine/Platform/FontSource.h"
#include "Engine/Platform/Geometry.h"
#include "Engine/Platform/Haptics.h"
#include "Engine/Platform/LogSink.h"
#include "Engine/Platform/Preferences.h"
#include "Engine/Platform/Storage.h"

#include <string_view>

namespace Quietwick::Engine {

class AudioMixer; // Engine/Audio: portable code the platform's audio output plays

enum class ScreenOrientation { AutoRotation, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
enum class ScreenSleep { SystemSetting, Never };

// Device services a backend provides. Screen values are in screen pixels; the safe area's
// origin is the lower-left corner of the screen, y pointing up.
class IDevice : public IHaptics {
public:
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;
    virtual int TargetFrameRate() const = 0; // -1 until set: the platform's default
    virtual void SetVerticalSync(bool enabled) = 0;
    virtual bool VerticalSync() const = 0;
    virtual void SetOrientation(ScreenOrientation orientation) = 0;
    virtual ScreenOrientation Orientation() const = 0;
    virtual void SetScreenSleep(ScreenSleep sleep) = 0;
    virtual ScreenSleep ScreenSleepMode() const = 0;

    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual RectF SafeArea() const = 0;

    // Asks the app to end after the current frame.
    virtual void Quit() = 0;
    virtual bool QuitRequested() const = 0;
    // Whether Quit ends anything the player would notice: a browser page cannot close
    // itself, so the game offers no way to quit there.
    virtual bool CanQuit() const { return true; }

    // Gives a screen reader one whole line to read out (the speaker, then the text); a
    // platform without one ignores it.
    virtual void Announce(std::string_view text) { static_cast<void>(text); }
};

// The seam between the engine and a backend (headless for tests, a window on the desktop).
// Everything the portable code needs of the system comes through here: time, the device,
// storage, assets, fonts, the log's destination and the audio output. A backend implements
// this, constructs a Runtime over it, and drives the frame loop (HostLoop does the pacing):
//   - it calls Runtime::Tick() once per frame after its clock has moved on;
//   - it forwards input and app events: Runtime::QueueBackKey(), Runtime::NotifyPause(),
//     Runtime::NotifyFocus(), and Button::Press() on the button under a tap;
//   - it stops looping once Device().QuitRequested() holds.
// Everything else (objects, scenes, routines, assets, the log) lives in the engine.
// To draw, a backend hands Runtime::Scenes() to the software renderer, which walks the
// objects in tree order and lets each widget draw itself; a tap goes through PointerInput,
// which asks the widgets the same way. Widgets are components like any other: new ones
// derive from Widget (Widgets/Widget.h) and need nothing from the backend.
class IPlatform {
public:
    virtual ~IPlatform() = default;

    // Unscaled real time in seconds since the platform started; never goes back.
    virtual double RealtimeSeconds() const = 0;
    virtual IDevice& Device() = 0;
    virtual IAudioListener& AudioListener() = 0;
    virtual IPreferences& Preferences() = 0;
    virtual IStorage& Storage() = 0;
    virtual IAssetSource& Assets() = 0;
    virtual IFontSource& Fonts() = 0;
    virtual ILogSink& LogSink() = 0;
    // The mixer the audio output plays; none on a platform without sound, where playback
    // is skipped.
    virtual AudioMixer* Mixer() = 0;
    // How the player takes files out and brings them in; none where the platform has no way.
    virtual IFileExchange* FileExchange() { return nullptr; }
};

} // namespace Quietwick::Engine
