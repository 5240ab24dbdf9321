/*
 * Walks a JSON text by recursive descent and notes the line and column where each value and each
 * object key starts, under its JSON pointer. TryScan empties the maps and lends them to a Scanner,
 * whose Run parses one root value; Value, Object and Array then call each other, lengthening the
 * pointer at each level. After the constructor, the text is consumed only through Step, which
 * keeps byte offset and position in agreement. A fault returns false through all levels without
 * moving on, so the position where the scan stopped is the one reported.
 */
#include "Common/JsonSourceMap.h"

#include <cctype>

namespace Quietwick::Tools {

namespace {

// Deeper documents are refused by the story and save readers too; the cap keeps the
// recursion off the end of the stack.
constexpr int MaxDepth = 64;

// Keeps a key with a slash from reading as two levels of the pointer: "a/b~c" becomes "a~1b~0c".
std::string EscapePointerToken(std::string_view token) {
    std::string escaped;
    for (char c : token) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

class Scanner {
public:
    Scanner(std::string_view text, std::unordered_map<std::string, SourcePosition>& values,
            std::unordered_map<std::string, SourcePosition>& keys)
        : _text(text), _values(values), _keys(keys) {
        if (_text.starts_with("\xEF\xBB\xBF"))
            _offset = 3;
    }

    bool Run() {
        SkipSpace();
        // The root's pointer is the empty string, so the document as a whole is mapped under "".
        std::string root;
        if (!Value(root, 0))
            return false;
        SkipSpace();
        // Only whitespace may follow the root: "{} x" fails with the position at column 4.
        return _offset == _text.size();
    }

    SourcePosition Position() const { return _position; }

private:
    bool AtEnd() const { return _offset >= _text.size(); }
    // Does not check bounds, so callers must test AtEnd first.
    char Peek() const { return _text[_offset]; }

    // _position is that of the byte at _offset; a column ends after the last byte of a
    // character, so that multi-byte characters count once.
    void Step() {
        // For a two-byte character such as C3 A9, the step over C3 sees a continuation byte next
        // and leaves the column alone; the step over A9 then adds one.
        const auto byte = static_cast<unsigned char>(_text[_offset++]);
        if (byte == '\n') {
            ++_position.line;
            _position.column = 1;
        } else if (AtEnd() || (static_cast<unsigned char>(Peek()) & 0xC0) != 0x80) {
            ++_position.column;
        }
    }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            Step();
    }

    bool Literal(std::string_view word) {
        // Near the end substr yields a shorter piece, which simply compares unequal. Nothing is
        // consumed on a mismatch, so the fault is placed at the start of the word.
        if (_text.substr(_offset, word.size()) != word)
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            Step();
        // What follows the word is left to the caller: in "truex" the x fails there, being neither
        // whitespace, a comma nor a closing bracket.
        return true;
    }

    // Consumes a string with both its quotes. Object passes a buffer because it needs the key's
    // text; string values pass null and are only checked and skipped.
    bool String(std::string* decoded) {
        if (AtEnd() || Peek() != '"')
            return false;
        Step();
        while (!AtEnd()) {
            char c = Peek();
            if (c == '"') {
                Step();
                return true;
            }
            // JSON wants control characters escaped. The cast matters where char is signed: the
            // bytes of a multi-byte character would be negative and be refused here too.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c == '\\') {
                Step();
                if (AtEnd())
                    return false;
                char escape = Peek();
                Step();
                if (escape == 'u') {
                    // Keys with \u escapes are mapped by their escaped spelling; story
                    // keys are plain ASCII, so nothing the tools look up is lost.
                    if (decoded)
                        decoded->append("\\u");
                    for (int i = 0; i < 4; ++i) {
                        if (AtEnd() || !std::isxdigit(static_cast<unsigned char>(Peek())))
                            return false;
                        if (decoded)
                            decoded->push_back(Peek());
                        Step();
                    }
                    continue;
                }
                // The two tables pair up by index: n is at 5 in Escapes, and Decoded[5] is the
                // line feed. A new escape must go into both at the same place.
                static constexpr std::string_view Escapes = "\"\\/bfnrt";
                static constexpr std::string_view Decoded = "\"\\/\b\f\n\r\t";
                auto found = Escapes.find(escape);
                if (found == std::string_view::npos)
                    return false;
                if (decoded)
                    decoded->push_back(Decoded[found]);
                continue;
            }
            if (decoded)
                decoded->push_back(c);
            Step();
        }
        return false;
    }

    // Checks the form without computing the number. Digits are required before the point, after it
    // and in the exponent, so ".5", "1." and "1e+" are refused.
    bool Number() {
        std::size_t start = _offset;
        if (!AtEnd() && Peek() == '-')
            Step();
        std::size_t digits = _offset;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())))
            Step();
        // Also the end for any byte that starts no JSON value, because Value sends whatever it
        // does not recognise here.
        if (_offset == digits)
            return false;
        if (!AtEnd() && Peek() == '.') {
            Step();
            std::size_t fraction = _offset;
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())))
                Step();
            if (_offset == fraction)
                return false;
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            Step();
            if (!AtEnd() && (Peek() == '+' || Peek() == '-'))
                Step();
            std::size_t exponent = _offset;
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())))
                Step();
            if (_offset == exponent)
                return false;
        }
        return _offset > start;
    }

    bool Value(const std::string& pointer, int depth) {
        // The root has depth 0 and each nesting adds one, so a value at depth 64 is still read and
        // one at depth 65 is refused.
        if (AtEnd() || depth > MaxDepth)
            return false;
        // Callers have skipped whitespace, so this is the value's first byte. It is stored before
        // parsing, so a value that turns out broken is mapped as well.
        _values[pointer] = _position;
        switch (Peek()) {
        case '{':
            return Object(pointer, depth);
        case '[':
            return Array(pointer, depth);
        case '"':
            return String(nullptr);
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            return Number();
        }
    }

    bool Object(const std::string& pointer, int depth) {
        Step();
        SkipSpace();
        // The empty object is handled before the loop, since the loop demands a key each time
        // round; that is also what refuses a comma before the closing brace.
        if (!AtEnd() && Peek() == '}') {
            Step();
            return true;
        }
        while (true) {
            SkipSpace();
            // Taken before String moves past the key.
            const SourcePosition keyPosition = _position;
            std::string key;
            if (!String(&key))
                return false;
            // Under "/nodes/3" the key "id" gives "/nodes/3/id", the pointer shared by the key's
            // position and its value's.
            const std::string child = pointer + "/" + EscapePointerToken(key);
            _keys[child] = keyPosition;
            SkipSpace();
            if (AtEnd() || Peek() != ':')
                return false;
            Step();
            SkipSpace();
            if (!Value(child, depth + 1))
                return false;
            SkipSpace();
            if (AtEnd())
                return false;
            if (Peek() == '}') {
                Step();
                return true;
            }
            if (Peek() != ',')
                return false;
            Step();
        }
    }

    bool Array(const std::string& pointer, int depth) {
        Step();
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            Step();
            return true;
        }
        // Elements are numbered from 0 in the pointer. After a comma another value must come, so
        // "[1,]" fails at the bracket.
        for (std::size_t index = 0;; ++index) {
            SkipSpace();
            if (!Value(pointer + "/" + std::to_string(index), depth + 1))
                return false;
            SkipSpace();
            if (AtEnd())
                return false;
            if (Peek() == ']') {
                Step();
                return true;
            }
            if (Peek() != ',')
                return false;
            Step();
        }
    }

    std::string_view _text;
    // Both maps belong to the JsonSourceMap being filled and must outlive the scanner.
    std::unordered_map<std::string, SourcePosition>& _values;
    std::unordered_map<std::string, SourcePosition>& _keys;
    // Counts bytes, while _position counts lines and characters.
    std::size_t _offset{0};
    SourcePosition _position;
};

} // namespace

bool JsonSourceMap::TryScan(std::string_view text, SourcePosition& errorPosition) {
    // Emptied first, so that one object can scan several texts without keeping positions of an
    // earlier one.
    _values.clear();
    _keys.clear();
    // About one value and one key per sixteen bytes of a story file: no rehashing on the way.
    _values.reserve(text.size() / 16);
    _keys.reserve(text.size() / 16);
    Scanner scanner(text, _values, _keys);
    bool scanned = scanner.Run();
    // Success resets the position to 1:1, so it means something only when the result is false.
    errorPosition = scanned ? SourcePosition{} : scanner.Position();
    return scanned;
}

std::optional<SourcePosition> JsonSourceMap::ValuePosition(const std::string& pointer) const {
    // The pointer must be spelled as the scan built it, with "~0" and "~1" inside keys.
    auto found = _values.find(pointer);
    if (found == _values.end())
        return std::nullopt;
    return found->second;
}

std::optional<SourcePosition> JsonSourceMap::KeyPosition(const std::string& pointer) const {
    // The root and array elements have no key, so they are found only through ValuePosition.
    auto found = _keys.find(pointer);
    if (found == _keys.end())
        return std::nullopt;
    return found->second;
}

} // namespace Quietwick::Tools
