#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quietwick::Tools {

// A place in a text file as editors count it: lines and columns from 1, a column
// counting Unicode characters.
struct SourcePosition {
    std::size_t line{1};
    std::size_t column{1};

    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// Where each value of a JSON document starts, by JSON pointer ("/nodes/3/choices/1"),
// and where each object key starts ("/startNodeId" under KeyPosition). The story
// reader does not keep positions, so the tools scan the text once more for them.
class JsonSourceMap {
public:
    // False at the first syntax fault, with its position in errorPosition; the values
    // scanned before it stay mapped. A key given twice maps to its last occurrence, as
    // the reader keeps the last value.
    bool TryScan(std::string_view text, SourcePosition& errorPosition);

    std::optional<SourcePosition> ValuePosition(const std::string& pointer) const;
    std::optional<SourcePosition> KeyPosition(const std::string& pointer) const;

private:
    std::unordered_map<std::string, SourcePosition> _values;
    std::unordered_map<std::string, SourcePosition> _keys;
};

} // namespace Quietwick::Tools
