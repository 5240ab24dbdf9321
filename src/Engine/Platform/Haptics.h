#pragma once

namespace Quietwick::Engine {

// Device vibration. A desktop build is not a mobile platform.
class IHaptics {
public:
    virtual ~IHaptics() = default;

    virtual bool IsMobilePlatform() const = 0;
    virtual void Vibrate() = 0; // one short vibration; a no-op where unsupported
};

} // namespace Quietwick::Engine
