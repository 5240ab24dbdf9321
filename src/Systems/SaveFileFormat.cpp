/*
 * Turns a game state into JSON text and back, with the schema's field visit driving both
 * directions, so that a field's key and kind are taken from one place. Write appends straight to a
 * string when all text is valid UTF-8 and otherwise goes through a JSON document, whose dump then
 * throws; Encode turns that exception into an error. Read strips a byte-order mark, parses, and
 * fills a new state field by field through Reader, giving up at the first field that fails. The
 * story version lies outside the visit and is handled by hand on each path. The two writers must
 * stay in step, or their output would differ.
 */
#include "Systems/SaveFileFormat.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"
#include "Core/GameStateSchema.h"

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace Quietwick::Systems::SaveFileFormat {

namespace {

using Base::JsonObject;
using Base::JsonValue;
using OrderedJson = nlohmann::ordered_json;
namespace Schema = Core::GameStateSchema;

// The visitors take a field by const reference, so decltype gives a const reference type; without
// the decay no comparison with a plain field type would match.
template <class Field, class Kind>
constexpr bool Is = std::is_same_v<std::decay_t<Field>, Kind>;

// Reads single fields into a state under construction. A failure may leave a list partly filled,
// which does no harm only because Read then returns the error and drops the state.
class Reader {
public:
    // Integers, strings and lists may be null, which keeps the default like an absent key.
    Base::Result<void> Int(const JsonObject& object, std::string_view key, std::int32_t& target) {
        return IntValue(object.Find(key), std::string(key), target);
    }

    // Apart from Int so that a number inside a list entry can be read too: `where` is only the
    // label for the message, and Relations passes a path such as key[].valueKey.
    Base::Result<void> IntValue(const JsonValue& value, const std::string& where, std::int32_t& target) {
        switch (Base::ReadJsonInt32(value, target)) {
        case Base::JsonInt32::Read:
        case Base::JsonInt32::Absent:
        case Base::JsonInt32::Null:
            return {};
        case Base::JsonInt32::OutOfRange:
            return Fail(where, "a 32-bit integer", value);
        case Base::JsonInt32::NotAnInteger:
            break;
        }
        return Fail(where, "an integer", value);
    }

    Base::Result<void> String(const JsonObject& object, std::string_view key, std::string& target) {
        const JsonValue found = object.Find(key);
        if (found.IsAbsent() || found.IsNull())
            return {};
        if (!found.IsString())
            return Fail(std::string(key), "a string", found);
        target.assign(found.String());
        return {};
    }

    // The strings are gathered first and handed over in one Assign, so a wrong element leaves the
    // list untouched. An absent or null key leaves the gathered list empty, and that empty list is
    // assigned.
    Base::Result<void> StringList(const JsonObject& object, std::string_view key, Core::IdList& list) {
        std::vector<std::string> values;
        QW_TRY(StringValues(object, key, values));
        list.Assign(std::move(values));
        return {};
    }

    Base::Result<void> StringValues(const JsonObject& object, std::string_view key,
                                    std::vector<std::string>& target) {
        const JsonValue found = object.Find(key);
        if (found.IsAbsent() || found.IsNull())
            return {};
        if (!found.IsArray())
            return Fail(std::string(key), "an array of strings", found);
        // Cleared only once the value is known to be an array, so that an absent or null key keeps
        // what the target held.
        target.clear();
        target.reserve(found.Array().size());
        for (const JsonValue element : found.Array()) {
            if (element.IsNull())
                continue; // a null entry is blank, which normalisation drops anyway
            if (!element.IsString())
                return Fail(std::string(key) + "[]", "a string", element);
            target.emplace_back(element.String());
        }
        return {};
    }

    Base::Result<void> Relations(const JsonObject& object, const Schema::RelationsField& field,
                                 std::vector<Core::RelationState>& target) {
        const std::string key(field.key);
        const JsonValue found = object.Find(key);
        if (found.IsAbsent() || found.IsNull())
            return {};
        if (!found.IsArray())
            return Fail(key, "an array of objects", found);
        target.clear();
        target.reserve(found.Array().size());
        for (const JsonValue element : found.Array()) {
            if (element.IsNull())
                continue; // a missing entry, dropped by normalisation
            if (!element.IsObject())
                return Fail(key + "[]", "an object", element);
            // Starts from the defaults: an entry without a guest id or a value is still added,
            // with the default in that place.
            Core::RelationState relation;
            const JsonObject entry = element.Object();
            if (const JsonValue guest = entry.Find(field.guestIdKey); !guest.IsAbsent() && !guest.IsNull()) {
                if (!guest.IsString())
                    return Fail(key + "[]." + std::string(field.guestIdKey), "a string", guest);
                relation.guestId.assign(guest.String());
            }
            // The label carries the list's key as well, since the value key alone would not tell
            // which list the bad number is in.
            QW_TRY(IntValue(entry.Find(field.valueKey), key + "[]." + std::string(field.valueKey),
                            relation.value));
            target.push_back(std::move(relation));
        }
        return {};
    }

private:
    // A number's own text is added to its type, so that the message shows which value was out of
    // range or not whole.
    static Base::Error Fail(const std::string& where, const char* expected, const JsonValue& found) {
        Base::Error error{"\"" + where + "\": expected " + expected + ", found " + found.TypeName()};
        if (found.IsNumber())
            error.message += " " + found.NumberText();
        return error;
    }
};

// The four characters JSON itself allows between tokens. A form feed or vertical tab is not among
// them, so text made of those reaches the parser and is not taken for an empty save.
bool IsJsonWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text a JSON writer gives a string (escapes as nlohmann's dump with ensure_ascii off:
// the two-character forms, else \u00xx in lower case for the other control characters).
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass the test
        // for control characters below; as unsigned they are 0x80 or more and are copied as they
        // are.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Whether every string of the state is well-formed UTF-8, which the direct writer needs.
bool AllTextValid(const Core::GameState& state) {
    bool valid = true;
    // The visit goes on while the result is true, so it can end at the first bad string; number
    // fields hold no text and leave the result alone.
    Schema::VisitFields([&](const auto& field) {
        if constexpr (Is<decltype(field), Schema::RelationsField>) {
            for (const auto& relation : state.*field.member)
                valid = valid && Base::Text::IsValidUtf8(relation.guestId);
        } else if constexpr (Is<decltype(field), Schema::IdListField>) {
            for (const std::string& value : (state.*field.member).Values())
                valid = valid && Base::Text::IsValidUtf8(value);
        } else if constexpr (Is<decltype(field), Schema::TextField>) {
            valid = valid && Base::Text::IsValidUtf8(state.*field.member);
        }
        return valid;
    });
    return valid;
}

// The document built whole and dumped: for a state with text that is not UTF-8, where the
// JSON library's strict handler gives the error.
std::string WriteThroughDocument(const Core::GameState& state) {
    // The ordered type keeps keys as they were inserted. The library's default object sorts them,
    // which would break the field order that the direct writer follows.
    OrderedJson document = OrderedJson::object();
    Schema::VisitFields([&](const auto& field) {
        const std::string key(field.key);
        if constexpr (Is<decltype(field), Schema::RelationsField>) {
            // Made an array from the start, because a default value of the library is null and an
            // empty list would then be dumped as null.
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
    // Optional, so that a save of nights without versions reads as it always did.
    if (state.storyVersion > 0)
        document[std::string(StoryVersionKey)] = state.storyVersion;
    // Indent of two spaces, text outside ASCII left unescaped, and an exception on a bad byte
    // where the other handlers would replace or drop it.
    return document.dump(2, ' ', false, OrderedJson::error_handler_t::strict) + "\n";
}

} // namespace

// Straight into the text, byte for byte what the document's dump gives (two spaces per
// level, ": " after a key, "[]" for an empty list), without building a document first:
// a save is written at every step.
std::string Write(const Core::GameState& state) {
    // The check has to come first: AppendJsonString copies bytes of 0x20 and above without looking
    // at them, so a broken sequence would go into the file unnoticed.
    if (!AllTextValid(state))
        return WriteThroughDocument(state);
    std::string out;
    // Only a starting capacity to spare early reallocations; a longer save grows past it.
    out.reserve(4096);
    out += "{";
    bool first = true;
    // Starts a member: a comma before every one but the first, then the line break, indent and
    // name. `first` is shared with the closing brace below, so members have to be started through
    // here.
    const auto key = [&](std::string_view name) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        AppendJsonString(out, name);
        out += ": ";
    };
    Schema::VisitFields([&](const auto& field) {
        key(field.key);
        if constexpr (Is<decltype(field), Schema::RelationsField>) {
            const auto& relations = state.*field.member;
            // An empty list stays on one line, as the dump writes it. The return leaves only this
            // field's visit, and its true lets the next field follow.
            if (relations.empty()) {
                out += "[]";
                return true;
            }
            out += "[";
            for (std::size_t i = 0; i < relations.size(); ++i) {
                // Entries stand at four spaces and their members at six, one and two levels below
                // the key's two. The comma goes in front of an entry, so the last one has none
                // after it.
                out += i == 0 ? "\n    {\n      " : ",\n    {\n      ";
                AppendJsonString(out, field.guestIdKey);
                out += ": ";
                AppendJsonString(out, relations[i].guestId);
                out += ",\n      ";
                AppendJsonString(out, field.valueKey);
                out += ": ";
                out += std::to_string(relations[i].value);
                out += "\n    }";
            }
            out += "\n  ]";
        } else if constexpr (Is<decltype(field), Schema::IdListField>) {
            const auto& values = (state.*field.member).Values();
            if (values.empty()) {
                out += "[]";
                return true;
            }
            out += "[";
            for (std::size_t i = 0; i < values.size(); ++i) {
                // For the values "a" and "b" this gives the bracket, "a" and a comma on one line,
                // "b" on the next, both four spaces in, then the closing bracket at two.
                out += i == 0 ? "\n    " : ",\n    ";
                AppendJsonString(out, values[i]);
            }
            out += "\n  ]";
        } else if constexpr (Is<decltype(field), Schema::TextField>) {
            AppendJsonString(out, state.*field.member);
        } else {
            // The kind left over is the number field; a new kind of field that to_string does not
            // accept would fail to compile here.
            out += std::to_string(state.*field.member);
        }
        return true;
    });
    // The same condition as in WriteThroughDocument, and likewise after all schema fields, to keep
    // the two outputs alike.
    if (state.storyVersion > 0) {
        key(StoryVersionKey);
        out += std::to_string(state.storyVersion);
    }
    // With no member written the braces close on the same line, as the dump of an empty object
    // does.
    out += first ? "}\n" : "\n}\n";
    return out;
}

Base::Result<std::string> Encode(const Core::GameState& state) {
    // The JSON writer reports what it cannot encode only by throwing.
    try {
        return Write(state);
    } catch (const std::exception& failure) {
        // Catches every standard exception, so a failed allocation also comes back as an error
        // with its own message.
        return Base::Error{failure.what()};
    }
}

Base::Result<std::optional<Core::GameState>> Read(std::string_view text) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    // substr cuts at the end of the text, so input shorter than the mark compares unequal and is
    // kept whole.
    std::string_view body = text.substr(0, Bom.size()) == Bom ? text.substr(Bom.size()) : text;
    // True before the loop, so that an empty body, or one that was only the byte-order mark,
    // counts as blank and yields no state, not a parse error.
    bool onlyWhiteSpace = true;
    for (char c : body) {
        if (!IsJsonWhiteSpace(c)) {
            onlyWhiteSpace = false;
            break;
        }
    }
    if (onlyWhiteSpace)
        return std::optional<Core::GameState>();

    QW_TRY_ASSIGN(const Base::JsonDocument document, Base::JsonDocument::Parse(body));
    const JsonValue root = document.Root();
    if (root.IsNull())
        return std::optional<Core::GameState>();
    if (!root.IsObject())
        return Base::Error{std::string("expected a JSON object, found ") + root.TypeName()};
    const JsonObject object = root.Object();

    // A new state supplies the defaults: a key that is absent from the text leaves its field as
    // constructed here.
    Core::GameState read;
    Reader reader;
    // Holds success until a field fails, despite its name; `keep` replaces it only with an error.
    Base::Result<void> failed;
    // The fields in order; the first that does not read stops the visit.
    const auto keep = [&](Base::Result<void> field) {
        if (!field)
            failed = std::move(field);
        // False ends the visit, so the error reported is that of the first bad field in schema
        // order, not in the order of the text.
        return failed.HasValue();
    };
    // The choice is made at compile time because the member behind each kind of field has its own
    // type, and only the matching Reader method accepts it.
    Schema::VisitFields([&](const auto& field) {
        if constexpr (Is<decltype(field), Schema::NumberField>)
            return keep(reader.Int(object, field.key, read.*field.member));
        else if constexpr (Is<decltype(field), Schema::TextField>)
            return keep(reader.String(object, field.key, read.*field.member));
        else if constexpr (Is<decltype(field), Schema::IdListField>)
            return keep(reader.StringList(object, field.key, read.*field.member));
        else
            return keep(reader.Relations(object, field, read.*field.member));
    });
    // Has to stand before the state is returned: after a failure the later fields were not visited
    // and hold defaults that could pass for saved values.
    QW_TRY(std::move(failed));
    // Read by hand since the visit does not cover it; saves without the key keep the default.
    QW_TRY(reader.Int(object, StoryVersionKey, read.storyVersion));
    return std::optional<Core::GameState>(std::move(read));
}

bool TryRead(std::string_view text, std::optional<Core::GameState>& state, std::string& error) {
    // Both outputs are emptied first, so that nothing from an earlier call is left in them. An
    // empty state with a true result means that the text held no save.
    state.reset();
    error.clear();
    return Base::TryUnpack(Read(text), state, error);
}

} // namespace Quietwick::Systems::SaveFileFormat
