#pragma once

#include <string_view>
#include <vector>

namespace Quietwick::Engine {

// What may happen between a character and the one before it.
enum class LineBreak : unsigned char {
    Prohibited, // the two characters stay on one line
    Allowed,    // a line may wrap here
    Mandatory,  // a hard line break precedes this character
};

// Line breaking opportunities after the Unicode line breaking algorithm, reduced to the
// classes Chinese dialogue with Latin words, digits and ASCII punctuation needs.
//
// The desktop could use libunibreak, but a web or phone build has no Debian package to take
// it from, so every build uses this one table-tested breaker.
class LineBreaker {
public:
    // One entry per character: entry i tells whether a line may start at character i.
    // Entry 0 is always Prohibited; a break at the end of the text is implied.
    static std::vector<LineBreak> Opportunities(std::u32string_view text);
};

} // namespace Quietwick::Engine
