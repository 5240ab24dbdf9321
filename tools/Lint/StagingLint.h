#pragma once

#include "Lint/StoryLint.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Tools {

// The staging map (scenes.json) against the nights it stages and the pictures it names:
// every key is a node of its night, every night and node resolves to a scene whose source
// exists (assets/scenes/ID.svg, or a variant's stylesheet SOURCE.VARIANT.css), every pose to
// a portrait (assets/portraits/ID.svg) on a node that shows one, every ending node has its
// illustration and closing lines, and every figure keeps a readable size on the shortest
// phone at the largest text with the node's choices.
struct StagingLintInput {
    std::string file; // the map's path, for the findings
    std::string_view text;
    std::vector<StorySource> nights; // nights[i] is night i + 1
    std::string assets;              // the assets folder holding scenes/ and portraits/
};

std::vector<LintFinding> LintStaging(const StagingLintInput& input);

} // namespace Quietwick::Tools
