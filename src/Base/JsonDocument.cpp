#include "Base/JsonDocument.h"

#include "Base/Text.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace Quietwick::Base {

namespace {

std::string Position(std::size_t line, std::size_t column) {
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列";
}

// One linear pass: UTF-8 validity and no NUL byte everywhere, bracket depth outside strings.
Result<void> Prescan(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const Text::Utf8Character character = Text::DecodeUtf8(text, i);
            if (!character.valid)
                return Error{Position(line, column) + "：无效的 UTF-8 字节。"};
            i += character.length;
            ++column;
            escaped = false;
            continue;
        }
        if (byte == 0) {
            // The reader would take a NUL for the end of the text and accept what came before.
            return Error{Position(line, column) + "：含有 NUL 字节。"};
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
            if (++depth > maxDepth)
                return Error{Position(line, column - 1) + "：嵌套超过 " + std::to_string(maxDepth) + " 层。"};
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
    return {};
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

Result<nlohmann::json> ParseJsonDocument(std::string_view text, int maxDepth) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    QW_TRY(Prescan(text, maxDepth));
    // The reader reports a fault only by throwing; its message is caught here, at its edge.
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& exception) {
        return Error{ReaderMessage(exception)};
    }
}

bool TryParseJsonDocument(std::string_view text, nlohmann::json& document, std::string& error, int maxDepth) {
    error.clear();
    return TryUnpack(ParseJsonDocument(text, maxDepth), document, error);
}

const char* JsonValue::TypeName() const {
    switch (Type()) {
    case JsonType::Null:
        return "null";
    case JsonType::Boolean:
        return "boolean";
    case JsonType::Number:
        return "number";
    case JsonType::String:
        return "string";
    case JsonType::Array:
        return "array";
    case JsonType::Object:
        return "object";
    }
    return "null";
}

std::string JsonValue::NumberText() const {
    if (!IsNumber())
        return {};
    if (_element.is_int64())
        return std::to_string(_element.get_int64().value_unsafe());
    if (_element.is_uint64())
        return std::to_string(_element.get_uint64().value_unsafe());
    // The writer's shortest round-trip form, so that messages read as they always have.
    return nlohmann::json(Number()).dump();
}

JsonValue JsonObject::Find(std::string_view key) const {
    JsonValue found;
    for (const auto& [memberKey, value] : _object) {
        if (memberKey == key)
            found = JsonValue(value);
    }
    return found;
}

std::vector<JsonObject::Member> JsonObject::DistinctMembers() const {
    std::vector<Member> members;
    for (const Member member : *this)
        members.push_back(member);
    std::unordered_set<std::string_view> later;
    std::vector<Member> distinct;
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
        if (later.insert(member->key).second)
            distinct.push_back(*member);
    }
    return {distinct.rbegin(), distinct.rend()};
}

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

namespace {

bool TryParseFast(std::string_view text, simdjson::dom::document& document, int maxDepth, JsonValue& root) {
    simdjson::dom::parser parser;
    // Capacity for exactly this text: buffers are reserved, and only the parts the document
    // fills are ever touched.
    const std::size_t capacity = std::max<std::size_t>(text.size(), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
    if (parser.allocate(capacity, static_cast<std::size_t>(maxDepth)) != simdjson::SUCCESS)
        return false;
    simdjson::dom::element element;
    if (parser.parse_into_document(document, text.data(), text.size()).get(element) != simdjson::SUCCESS)
        return false;
    root = JsonValue(element);
    return true;
}

} // namespace

Result<JsonDocument> JsonDocument::Parse(std::string_view text, int maxDepth) {
    JsonDocument document;
    document._document = std::make_unique<simdjson::dom::document>();
    std::string_view body = text;
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    if (TryParseFast(body, *document._document, maxDepth, document._root))
        return document;
    // The fast reader checks as much (UTF-8, depth, syntax) but words its faults its own way,
    // and it refuses integers beyond 64 bits, which the checking reader accepts as numbers.
    // So the checking reader decides and words every fault, and a text that only it accepts
    // is read in the form it gives that text.
    QW_TRY_ASSIGN(const nlohmann::json checked, ParseJsonDocument(text, maxDepth));
    const std::string canonical = checked.dump();
    if (TryParseFast(canonical, *document._document, maxDepth, document._root))
        return document;
    return Error{"JSON 读取失败。"};
}

bool JsonDocument::TryParse(std::string_view text, JsonDocument& document, std::string& error, int maxDepth) {
    error.clear();
    auto parsed = Parse(text, maxDepth);
    if (!parsed) {
        document = JsonDocument();
        error = std::move(parsed).Error().message;
        return false;
    }
    document = std::move(parsed).Value();
    return true;
}

JsonInt32 ReadJsonInt32(JsonValue value, std::int32_t& target) {
    if (value.IsAbsent())
        return JsonInt32::Absent;
    const simdjson::dom::element& element = value._element;
    std::int64_t number = 0;
    if (element.is_int64())
        number = element.get_int64().value_unsafe();
    else if (element.is_uint64())
        return JsonInt32::OutOfRange; // above the 64-bit signed range, so far above 32 bits
    else
        return element.is_null() ? JsonInt32::Null : JsonInt32::NotAnInteger;
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return JsonInt32::OutOfRange;
    target = static_cast<std::int32_t>(number);
    return JsonInt32::Read;
}

} // namespace Quietwick::Base
