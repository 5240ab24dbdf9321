#pragma once

#include "Engine/Scene/GameObject.h"

namespace Quietwick::Engine {

// Clips the drawing (and the taps) of its object's descendants to its RectTransform.
class RectMask : public ComponentOf<RectMask> {};

} // namespace Quietwick::Engine
