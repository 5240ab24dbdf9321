#pragma once

#include <string>
#include <string_view>

namespace Quietwick::Narrative {

// The normalised form of a requirement or effect word (see ConditionEvaluator::Normalize),
// kept on the stack for the short ASCII words story files use, since every requirement
// and effect normalises two of them on every evaluation.
class NormalizedText {
public:
    // May refer to value itself, which must outlive this object.
    explicit NormalizedText(std::string_view value);
    NormalizedText(const NormalizedText&) = delete;
    NormalizedText& operator=(const NormalizedText&) = delete;

    std::string_view View() const { return _view; }
    operator std::string_view() const { return _view; }

private:
    static constexpr std::size_t InlineCapacity = 64;
    char _inline[InlineCapacity];
    std::string _heap;
    std::string_view _view;
};

} // namespace Quietwick::Narrative
