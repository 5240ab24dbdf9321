#pragma once

#include "Narrative/NarrativeData.h"

#include <cstddef>
#include <vector>

namespace Quietwick::Tools {

// The nodes (indexes into database.nodes, in file order) that the night can reach from its
// start but from which no path, by next or by any choice whatever its requirements, leads
// to a node that ends the night: a loop with no way out, or a node whose next is itself. A
// link to a node that does not exist counts as a way out (the game's validation reports
// it on its own).
std::vector<std::size_t> FindDeadEnds(const Narrative::NarrativeDatabase& database);

} // namespace Quietwick::Tools
