#pragma once

#include "Base/Result.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Base {

// Reads outside JSON (story files, saves) without ever crashing: the text must be
// well-formed UTF-8 without NUL bytes (a leading BOM is skipped), hold one value and
// nothing after it, and nest no deeper than maxDepth,
// because a copy or dump of a deeper value would overflow the stack. On failure
// error names the line and column.
Result<nlohmann::json> ParseJsonDocument(std::string_view text, int maxDepth = 64);
bool TryParseJsonDocument(std::string_view text, nlohmann::json& document, std::string& error,
                          int maxDepth = 64);

enum class JsonType { Null, Boolean, Number, String, Array, Object };

class JsonArray;
class JsonObject;
class JsonValue;

// The one reading of a 32-bit signed integer from JSON. Only Read sets target; what an
// absent or null value means (keep the default, or a fault) is the file format's to say.
enum class JsonInt32 {
    Read,
    Absent,
    Null,
    OutOfRange,   // an integer beyond 32 bits
    NotAnInteger, // a fraction, an exponent form, or another type
};
JsonInt32 ReadJsonInt32(JsonValue value, std::int32_t& target);

// One value of a parsed JsonDocument, or an absent one (a key the object lacks). A view:
// valid while its document lives. Accessors of the wrong type are programming errors.
class JsonValue {
public:
    JsonValue() = default; // absent
    explicit JsonValue(simdjson::dom::element element) : _element(element), _present(true) {}

    bool IsAbsent() const { return !_present; }
    // Of a present value.
    JsonType Type() const {
        switch (_element.type()) {
        case simdjson::dom::element_type::NULL_VALUE:
            return JsonType::Null;
        case simdjson::dom::element_type::BOOL:
            return JsonType::Boolean;
        case simdjson::dom::element_type::STRING:
            return JsonType::String;
        case simdjson::dom::element_type::ARRAY:
            return JsonType::Array;
        case simdjson::dom::element_type::OBJECT:
            return JsonType::Object;
        default:
            return JsonType::Number;
        }
    }
    bool IsNull() const { return _present && _element.is_null(); }
    bool IsString() const { return _present && _element.is_string(); }
    bool IsArray() const { return _present && _element.is_array(); }
    bool IsObject() const { return _present && _element.is_object(); }
    bool IsNumber() const { return _present && _element.is_number(); }

    std::string_view String() const { return _element.get_string().value_unsafe(); }
    bool Boolean() const { return _element.get_bool().value_unsafe(); }
    double Number() const { return _element.get_double().value_unsafe(); } // any number
    JsonArray Array() const;
    JsonObject Object() const;

    // The type as messages name it: "null", "boolean", "number", "string", "array", "object".
    const char* TypeName() const;
    // A number as the JSON writer prints it ("1.5", "4294967296"); empty for anything else.
    std::string NumberText() const;

private:
    friend JsonInt32 ReadJsonInt32(JsonValue value, std::int32_t& target);

    simdjson::dom::element _element;
    bool _present{false};
};

class JsonArray {
public:
    class Iterator {
    public:
        explicit Iterator(simdjson::dom::array::iterator at) : _at(at) {}
        JsonValue operator*() const { return JsonValue(*_at); }
        Iterator& operator++() {
            ++_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return _at != other._at; }

    private:
        simdjson::dom::array::iterator _at;
    };

    explicit JsonArray(simdjson::dom::array array) : _array(array) {}
    Iterator begin() const { return Iterator(_array.begin()); }
    Iterator end() const { return Iterator(_array.end()); }
    std::size_t size() const { return _array.size(); }

private:
    simdjson::dom::array _array;
};

// Members in the order of the text, a repeated key as often as it is written.
class JsonObject {
public:
    struct Member {
        std::string_view key;
        JsonValue value;
    };
    class Iterator {
    public:
        explicit Iterator(simdjson::dom::object::iterator at) : _at(at) {}
        Member operator*() const { return Member{_at.key(), JsonValue(_at.value())}; }
        Iterator& operator++() {
            ++_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return _at != other._at; }

    private:
        simdjson::dom::object::iterator _at;
    };

    explicit JsonObject(simdjson::dom::object object) : _object(object) {}
    Iterator begin() const { return Iterator(_object.begin()); }
    Iterator end() const { return Iterator(_object.end()); }

    // The value of the last member with this key, as a reader that keeps one value per key
    // sees it; absent when there is none.
    JsonValue Find(std::string_view key) const;
    // Each key once, with the value of its last member, in the text order of those members.
    std::vector<Member> DistinctMembers() const;

private:
    simdjson::dom::object _object;
};

inline JsonArray JsonValue::Array() const {
    return JsonArray(_element.get_array().value_unsafe());
}

inline JsonObject JsonValue::Object() const {
    return JsonObject(_element.get_object().value_unsafe());
}

// A parsed JSON text, read with the checks of TryParseJsonDocument and failing with its
// very messages. Movable; values taken from it stay valid across a move.
class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;

    static Result<JsonDocument> Parse(std::string_view text, int maxDepth = 64);
    // Parse in the out-parameter shape; on failure document is left empty.
    static bool TryParse(std::string_view text, JsonDocument& document, std::string& error,
                         int maxDepth = 64);

    JsonValue Root() const { return _root; }

private:
    // Only the parsed document is kept: the parser's working buffers (the padded copy of
    // the text and the structural index) are released as soon as the text is read.
    std::unique_ptr<simdjson::dom::document> _document;
    JsonValue _root;
};

} // namespace Quietwick::Base
