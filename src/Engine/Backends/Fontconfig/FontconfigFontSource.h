#pragma once

#include "Engine/Platform/FontSource.h"

namespace Quietwick::Engine {

// The installed Simplified Chinese face, found through fontconfig (FontLocator).
class FontconfigFontSource final : public IFontSource {
public:
    bool TryFindChineseFace(FontFace& face, std::string& error) override;
};

} // namespace Quietwick::Engine
