/*
 * Finds the nodes where a night gets stuck by walking its graph twice. Links are resolved from ids
 * to indexes, then one walk goes forwards from the start node and another backwards from the nodes
 * that end the night. What the first walk marks and the second does not is the answer.
 */
#include "Lint/StoryDeadEnds.h"

#include "Base/Text.h"

#include <string_view>
#include <unordered_map>

namespace Quietwick::Tools {

std::vector<std::size_t> FindDeadEnds(const Narrative::NarrativeDatabase& database) {
    const auto& nodes = database.nodes;
    // The keys view the ids inside database, which outlives the map. Where two nodes share an id,
    // emplace keeps the first, so links go to that one.
    std::unordered_map<std::string_view, std::size_t> indexOf;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i])
            indexOf.emplace(nodes[i]->id, i);
    }
    // Each node's ways on; a way to a missing node is an exit of its own.
    constexpr std::size_t Outside = static_cast<std::size_t>(-1);
    std::vector<std::vector<std::size_t>> next(nodes.size());
    std::vector<bool> ends(nodes.size(), false);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i])
            continue;
        const auto way = [&](const std::string& id) {
            if (Base::Text::IsBlank(id))
                return;
            const auto found = indexOf.find(id);
            next[i].push_back(found == indexOf.end() ? Outside : found->second);
        };
        way(nodes[i]->next);
        if (nodes[i]->choices) {
            for (const auto& choice : *nodes[i]->choices) {
                if (choice)
                    way(choice->next);
            }
        }
        // No way on at all ends the night; so does a single way to Outside, even beside ordinary
        // ones.
        ends[i] = next[i].empty();
        for (const std::size_t target : next[i])
            ends[i] = ends[i] || target == Outside;
    }

    // Reached from the start, forwards.
    std::vector<bool> reached(nodes.size(), false);
    std::vector<std::size_t> pending;
    if (const auto start = indexOf.find(database.startNodeId); start != indexOf.end()) {
        reached[start->second] = true;
        pending.push_back(start->second);
    }
    while (!pending.empty()) {
        const std::size_t node = pending.back();
        pending.pop_back();
        for (const std::size_t target : next[node]) {
            // Marking before pushing lets a node enter pending only once, so loops in the story
            // still finish. Outside is no index and must be filtered first.
            if (target != Outside && !reached[target]) {
                reached[target] = true;
                pending.push_back(target);
            }
        }
    }
    // Reaching an end, backwards.
    std::vector<std::vector<std::size_t>> previous(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const std::size_t target : next[i]) {
            if (target != Outside)
                previous[target].push_back(i);
        }
    }
    // pending is empty again here, so the second walk reuses it, seeded with each end, reached or
    // not.
    std::vector<bool> leadsOut(nodes.size(), false);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (ends[i]) {
            leadsOut[i] = true;
            pending.push_back(i);
        }
    }
    while (!pending.empty()) {
        const std::size_t node = pending.back();
        pending.pop_back();
        for (const std::size_t from : previous[node]) {
            if (!leadsOut[from]) {
                leadsOut[from] = true;
                pending.push_back(from);
            }
        }
    }
    std::vector<std::size_t> deadEnds;
    // With A to B, B to C, C to B and a separate ending D, the result is A, B and C: the start
    // too, since it cannot get out.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (reached[i] && !leadsOut[i])
            deadEnds.push_back(i);
    }
    return deadEnds;
}

} // namespace Quietwick::Tools
