#pragma once

#include "Narrative/NarrativeData.h"

#include <string>

namespace Quietwick::Tools {

// The night's story map in Graphviz's DOT language: nodes coloured by kind (start,
// ordinary, with choices, terminal, ending), an edge for next and one for each choice
// (labelled with its text, dashed when it has requirements), nodes that no link from
// the start reaches drawn grey and dashed, links to missing nodes in red.
std::string WriteStoryDot(const Narrative::NarrativeDatabase& database, const std::string& title);

// Runs Graphviz's dot (found on PATH) on the DOT text to write an SVG file. The
// program is started directly with its arguments, never through a shell.
bool TryWriteSvg(const std::string& dot, const std::string& outputPath, std::string& error);

} // namespace Quietwick::Tools
