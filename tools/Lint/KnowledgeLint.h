#pragma once

#include "Lint/StoryLint.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Continuity of knowledge: a line that names something the player has not been told yet.
// Authors declare facts (docs/story/facts.json); the check plays the nights with the
// explorer and reports every node or choice label that mentions a fact on some path
// before any node that teaches it, with that path.
namespace Quietwick::Tools {

struct StoryFact {
    std::string id;
    std::string about; // what the fact is, in the authors' words
    // Nodes whose entry teaches the fact ("N02_man_name"), or choices whose taking does
    // ("N03_identity.conductor").
    std::vector<std::string> taughtBy;
    std::vector<std::string> words; // any of them in a text mentions the fact
    SourcePosition position;        // of the fact in its file
};

// The facts file: {"facts": [{"id", "about", "taughtBy": [...], "words": [...]}, ...]}.
// Every fault of the file is a finding there; the facts read are those without one.
std::vector<StoryFact> ReadStoryFacts(const std::string& file, std::string_view text,
                                      std::vector<LintFinding>& findings);

struct KnowledgeLintOptions {
    std::size_t maxStates{50'000}; // per mention searched
    double budgetSeconds{30};      // per mention searched
};

// Errors at each node or choice (sources[i] is night i + 1) whose text, speaker or label
// mentions a fact on a path where no node teaching it was entered before, with the path;
// a warning where the search could not decide. Facts naming nodes no night has are errors
// in the facts file. Nothing when a night cannot be played (it has its own findings).
std::vector<LintFinding> LintKnowledge(const std::vector<StorySource>& sources, const std::string& factsFile,
                                       const std::vector<StoryFact>& facts,
                                       const KnowledgeLintOptions& options = {});

} // namespace Quietwick::Tools
