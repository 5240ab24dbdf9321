#include "Base/JsonDocument.h"

#include "Base/Text.h"

#include <nlohmann/json.hpp>
#include <utf8proc.h>

namespace Quietwick::Core {

namespace {

std::string Position(std::size_t line, std::size_t column) {
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

// One linear pass: UTF-8 validity everywhere and bracket depth outside strings.
bool TryPrescan(std::string_view text, int maxDepth, std::string& error) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            utf8proc_int32_t codePoint = -1;
            auto consumed = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                             static_cast<utf8proc_ssize_t>(text.size() - i), &codePoint);
            if (consumed <= 0 || codePoint < 0) {
                error = Position(line, column) + "：无效的 UTF-8 字节。";
                return false;
            }
            i += static_cast<std::size_t>(consumed);
            ++column;
            escaped = false;
            continue;
        }
        ++i;
        ++column;
        if (byte == '\n') {
            ++line;
            column = 1;
        }
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
            continue;
        }
        if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            if (++depth > maxDepth) {
                error = Position(line, column - 1) + "：嵌套超过 " + std::to_string(maxDepth) + " 层。";
                return false;
            }
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
    return true;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the reader's text.
std::string ReaderMessage(const nlohmann::json::exception& exception) {
    std::string_view message = exception.what();
    if (!message.empty() && message.front() == '[') {
        auto close = message.find("] ");
        if (close != std::string_view::npos)
            message.remove_prefix(close + 2);
    }
    // The reader may quote a partial multi-byte character after a stray byte.
    return Text::SanitizeUtf8(message);
}

} // namespace

bool TryParseJsonDocument(std::string_view text, nlohmann::json& document, std::string& error, int maxDepth) {
    error.clear();
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!TryPrescan(text, maxDepth, error))
        return false;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& exception) {
        error = ReaderMessage(exception);
        return false;
    }
    return true;
}

} // namespace Quietwick::Core
