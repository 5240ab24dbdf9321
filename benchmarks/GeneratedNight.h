#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace Quietwick::Benchmarks {

// A synthetic night shaped like the authored ones: narration and guest lines of
// Chinese text, requirements and effects on meters, flags, clues and relations, and
// two or three choices on every third node. Links only go forward, so every
// playthrough ends on one of the last nodes.
inline std::string GenerateNight(int nodeCount, std::uint32_t seed = 7) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    auto id = [](int i) { return "\"N01_node" + std::to_string(i) + "\""; };
    auto forward = [&](int i) { return std::min(nodeCount - 1, i + 1 + pick(4)); };
    const std::string line =
        "\"凌晨两点，冰柜的灯闪了一下。门外没有人，可自动门又打开了，地上多了一串湿脚印。\"";
    const char* conditions[] = {
        R"({"target": "sanity", "operation": "greater_or_equal", "value": "20"})",
        R"({"target": "flag:met_lin", "operation": "not_exists"})",
        R"({"target": "relation:raincoat", "operation": ">", "value": "-50"})",
        R"({"target": "money", "operation": "<", "value": "9000"})",
    };
    const char* effects[] = {
        R"({"target": "sanity", "operation": "add", "value": "-3"})",
        R"({"target": "anomaly", "operation": "add", "value": "2"})",
        R"({"target": "money", "operation": "add", "value": "15"})",
        R"({"target": "relation:raincoat", "operation": "add", "value": "5"})",
        R"({"target": "clue:wet_coins", "operation": "unlock"})",
        R"({"target": "flag:saw_door", "operation": "set"})",
    };

    std::string json = "{\n  \"schemaVersion\": 1,\n  \"startNodeId\": " + id(0) + ",\n  \"nodes\": [\n";
    for (int i = 0; i < nodeCount; ++i) {
        json += "    {\"id\": " + id(i) +
                ", \"speaker\": \"红色雨衣女孩\", \"portrait\": \"raincoat\", \"text\": " + line +
                ", \"audio\": \"" + (i % 10 == 0 ? "doorbell" : "") + "\",\n";
        json += "     \"effects\": [" + std::string(effects[pick(6)]) + ", " + effects[pick(6)] + "]";
        const bool terminal = i >= nodeCount - 3;
        if (!terminal && i % 3 == 0) {
            json += ",\n     \"choices\": [";
            int count = 2 + pick(2);
            for (int c = 0; c < count; ++c) {
                json += std::string(c ? ", " : "") + "{\"id\": \"c" + std::to_string(c) +
                        "\", \"text\": \"推开门看看\", \"requirements\": [" + conditions[pick(4)] +
                        "], \"effects\": [" + effects[pick(6)] + "], \"next\": " + id(forward(i)) + "}";
            }
            // One choice without requirements keeps every node passable.
            json += ", {\"id\": \"wait\", \"text\": \"继续等待\", \"next\": " + id(forward(i)) + "}]";
        } else if (!terminal) {
            json += ", \"next\": " + id(forward(i));
        }
        json += "}" + std::string(i + 1 < nodeCount ? "," : "") + "\n";
    }
    json += "  ]\n}\n";
    return json;
}

} // namespace Quietwick::Benchmarks
