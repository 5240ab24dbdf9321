#include "Narrative/NormalizedText.h"

#include "Core/Text.h"

namespace Quietwick::Narrative {

namespace Text = Core::Text;

namespace {

bool IsAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

NormalizedText::NormalizedText(std::string_view value) {
    // Story files mostly write words already in normal form: visible ASCII, no capitals.
    bool alreadyNormal = true;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7F || (byte >= 'A' && byte <= 'Z')) {
            alreadyNormal = false;
            break;
        }
    }
    if (alreadyNormal) {
        _view = value;
        return;
    }
    bool ascii = true;
    for (char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii && value.size() <= InlineCapacity) {
        // For ASCII, Unicode white space is exactly the ASCII set, so no decoding is needed.
        std::size_t begin = 0;
        std::size_t end = value.size();
        while (begin < end && IsAsciiWhiteSpace(value[begin]))
            ++begin;
        while (end > begin && IsAsciiWhiteSpace(value[end - 1]))
            --end;
        std::size_t length = 0;
        for (std::size_t i = begin; i < end; ++i) {
            char c = value[i];
            if (c != ' ')
                _inline[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        _view = std::string_view(_inline, length);
        return;
    }
    if (!Text::IsBlank(value)) {
        std::string_view trimmed = Text::Trim(value);
        std::string withoutSpaces;
        withoutSpaces.reserve(trimmed.size());
        for (char c : trimmed) {
            if (c != ' ')
                withoutSpaces.push_back(c);
        }
        _heap = Text::ToLowerInvariant(withoutSpaces);
    }
    _view = _heap;
}

} // namespace Quietwick::Narrative
