/*
 * Tests a node's type and audio without regard to letter case, and builds the index over a node
 * list, replacing any index held before.
 */
#include "Narrative/NarrativeData.h"

#include "Base/Text.h"
#include "Narrative/NarrativeNodeIndex.h"

namespace Quietwick::Narrative {

bool EventNode::IsEnding() const {
    return Base::Text::EqualsIgnoreCase(type, "ending");
}

bool EventNode::HasDoorbell() const {
    return Base::Text::EqualsIgnoreCase(audio, "doorbell");
}

void SharedNodeIndex::Build(const NodeList& nodes) {
    _index = std::make_shared<const NarrativeNodeIndex>(nodes);
}

} // namespace Quietwick::Narrative
