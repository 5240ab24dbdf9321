#include "Narrative/NarrativeData.h"

#include "Base/Text.h"

namespace Quietwick::Narrative {

bool EventNode::IsEnding() const {
    return Core::Text::EqualsIgnoreCase(type, "ending");
}

bool EventNode::HasDoorbell() const {
    return Core::Text::EqualsIgnoreCase(audio, "doorbell");
}

} // namespace Quietwick::Narrative
