#include "Systems/SaveFileFormat.h"

#include "Base/JsonDocument.h"
#include "Core/GameStateSchema.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace Quietwick::Systems::SaveFileFormat {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
namespace Schema = Core::GameStateSchema;

template <class Field, class Kind>
constexpr bool Is = std::is_same_v<std::decay_t<Field>, Kind>;

class Reader {
public:
    explicit Reader(std::string& error) : _error(error) {}

    bool Int(const Json& object, std::string_view key, std::int32_t& target) {
        auto found = object.find(key);
        if (found == object.end())
            return true;
        return IntValue(*found, std::string(key), target);
    }

    bool IntValue(const Json& value, const std::string& where, std::int32_t& target) {
        if (value.is_number_integer()) {
            if (value.is_number_unsigned()) {
                auto number = value.get<std::uint64_t>();
                if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                    target = static_cast<std::int32_t>(number);
                    return true;
                }
            } else {
                auto number = value.get<std::int64_t>();
                if (number >= std::numeric_limits<std::int32_t>::min() &&
                    number <= std::numeric_limits<std::int32_t>::max()) {
                    target = static_cast<std::int32_t>(number);
                    return true;
                }
            }
            return Fail(where, "a 32-bit integer", value);
        }
        return Fail(where, "an integer", value);
    }

    // Strings and lists may be null, which keeps the default, as a missing list is empty.
    bool String(const Json& object, std::string_view key, std::string& target) {
        auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return true;
        if (!found->is_string())
            return Fail(std::string(key), "a string", *found);
        target = found->get<std::string>();
        return true;
    }

    bool StringList(const Json& object, std::string_view key, Core::IdList& list) {
        std::vector<std::string> values;
        if (!StringValues(object, key, values))
            return false;
        list.Assign(std::move(values));
        return true;
    }

    bool StringValues(const Json& object, std::string_view key, std::vector<std::string>& target) {
        auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return true;
        if (!found->is_array())
            return Fail(std::string(key), "an array of strings", *found);
        target.clear();
        target.reserve(found->size());
        for (const auto& element : *found) {
            if (element.is_null())
                continue; // a null entry is blank, which normalisation drops anyway
            if (!element.is_string())
                return Fail(std::string(key) + "[]", "a string", element);
            target.push_back(element.get<std::string>());
        }
        return true;
    }

    bool Relations(const Json& object, const Schema::RelationsField& field,
                   std::vector<Core::RelationState>& target) {
        const std::string key(field.key);
        auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return true;
        if (!found->is_array())
            return Fail(key, "an array of objects", *found);
        target.clear();
        target.reserve(found->size());
        for (const auto& element : *found) {
            if (element.is_null())
                continue; // a missing entry, dropped by normalisation
            if (!element.is_object())
                return Fail(key + "[]", "an object", element);
            Core::RelationState relation;
            if (auto guest = element.find(field.guestIdKey); guest != element.end() && !guest->is_null()) {
                if (!guest->is_string())
                    return Fail(key + "[]." + std::string(field.guestIdKey), "a string", *guest);
                relation.guestId = guest->get<std::string>();
            }
            if (auto value = element.find(field.valueKey); value != element.end()) {
                if (!IntValue(*value, key + "[]." + std::string(field.valueKey), relation.value))
                    return false;
            }
            target.push_back(std::move(relation));
        }
        return true;
    }

private:
    bool Fail(const std::string& where, const char* expected, const Json& found) {
        _error = "\"" + where + "\": expected " + expected + ", found " + found.type_name();
        if (found.is_number())
            _error += " " + found.dump();
        return false;
    }

    std::string& _error;
};

bool IsJsonWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string Write(const Core::GameState& state) {
    OrderedJson document = OrderedJson::object();
    Schema::VisitFields([&](const auto& field) {
        const std::string key(field.key);
        if constexpr (Is<decltype(field), Schema::RelationsField>) {
            OrderedJson relations = OrderedJson::array();
            for (const auto& relation : state.*field.member) {
                OrderedJson entry = OrderedJson::object();
                entry[std::string(field.guestIdKey)] = relation.guestId;
                entry[std::string(field.valueKey)] = relation.value;
                relations.push_back(std::move(entry));
            }
            document[key] = std::move(relations);
        } else if constexpr (Is<decltype(field), Schema::IdListField>) {
            document[key] = (state.*field.member).Values();
        } else {
            document[key] = state.*field.member;
        }
        return true;
    });
    return document.dump(2, ' ', false, OrderedJson::error_handler_t::strict) + "\n";
}

bool TryRead(std::string_view text, std::optional<Core::GameState>& state, std::string& error) {
    state.reset();
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    std::string_view body = text.substr(0, Bom.size()) == Bom ? text.substr(Bom.size()) : text;
    bool onlyWhiteSpace = true;
    for (char c : body) {
        if (!IsJsonWhiteSpace(c)) {
            onlyWhiteSpace = false;
            break;
        }
    }
    if (onlyWhiteSpace)
        return true;

    Json document;
    if (!Core::TryParseJsonDocument(body, document, error))
        return false;
    if (document.is_null())
        return true;
    if (!document.is_object()) {
        error = std::string("expected a JSON object, found ") + document.type_name();
        return false;
    }

    Core::GameState read;
    Reader reader(error);
    const bool complete = Schema::VisitFields([&](const auto& field) {
        if constexpr (Is<decltype(field), Schema::NumberField>)
            return reader.Int(document, field.key, read.*field.member);
        else if constexpr (Is<decltype(field), Schema::TextField>)
            return reader.String(document, field.key, read.*field.member);
        else if constexpr (Is<decltype(field), Schema::IdListField>)
            return reader.StringList(document, field.key, read.*field.member);
        else
            return reader.Relations(document, field, read.*field.member);
    });
    if (!complete)
        return false;
    state = std::move(read);
    return true;
}

} // namespace Quietwick::Systems::SaveFileFormat
