#include "Narrative/NarrativeConfigService.h"

#include "Base/JsonDocument.h"
#include "Base/Result.h"
#include "Base/Text.h"

#include <array>

namespace Quietwick::Narrative {

namespace {

using Base::JsonArray;
using Base::JsonObject;
using Base::JsonType;
using Base::JsonValue;
using Base::Result;

const char* TypeName(const JsonValue& value) {
    switch (value.Type()) {
    case JsonType::Object:
        return "对象";
    case JsonType::Array:
        return "数组";
    case JsonType::String:
        return "字符串";
    case JsonType::Boolean:
        return "布尔值";
    case JsonType::Number:
        return "数字";
    case JsonType::Null:
        break;
    }
    return "null";
}

// Where a value sits, as a chain on the stack; spelt out only when a message needs it,
// so that reading a large file builds no path strings.
struct Path {
    // Points to the caller's Path, so a child must not outlive its parent. Passing path.Field(...)
    // straight into a call is fine, because the temporary lasts until that call returns.
    const Path* parent{nullptr};
    const char* key{nullptr}; // a field name, or nullptr for a list position
    std::size_t index{0};

    // Builds from the outermost parent inwards. A root with no key gives an empty prefix, so its
    // fields get no leading dot: root, "nodes", entry 2, "choices", entry 0, "text" becomes
    // "nodes[2].choices[0].text".
    std::string ToString() const {
        if (parent == nullptr)
            return key ? key : "";
        std::string prefix = parent->ToString();
        if (key == nullptr)
            return prefix + "[" + std::to_string(index) + "]";
        return prefix.empty() ? std::string(key) : prefix + "." + key;
    }
    Path Field(const char* name) const { return Path{this, name, 0}; }
    Path Entry(std::size_t position) const { return Path{this, nullptr, position}; }
};

// A field whose JSON type does not fit; the message names the field by its path.
Base::Error Mismatch(const Path& path, const char* expected, const JsonValue& actual) {
    return Base::Error{path.ToString() + " 应为" + expected + "，实际为" + TypeName(actual) + "。"};
}

// The known keys of one object, each holding the value of its last occurrence, visited in
// the sorted order of the names: a record reads the same whatever order or repetition of
// keys the file uses, and of two faults the same one is always reported first.
template <std::size_t Count>
class Fields {
public:
    // names must be sorted.
    Fields(const JsonObject& object, const std::array<std::string_view, Count>& names) {
        for (const auto& [key, value] : object) {
            if (key.empty())
                continue;
            for (std::size_t i = 0; i < Count; ++i) {
                // Several names share a length ("next", "text", "type"); the first byte
                // tells most of them apart without a call to compare the rest.
                if (key.size() == names[i].size() && key[0] == names[i][0] && key == names[i]) {
                    _values[i] = value;
                    break;
                }
            }
        }
    }

    const JsonValue& operator[](std::size_t i) const { return _values[i]; }

private:
    // A key that does not occur leaves its slot in the initial state, which the readers test with
    // IsAbsent.
    std::array<JsonValue, Count> _values{};
};

// The read methods below address these keys by position, so adding or moving a name shifts the
// indices they use. In NodeKeys, for example, index 4 is "id" and index 10 is "type".
constexpr std::array<std::string_view, 3> DatabaseKeys{"nodes", "schemaVersion", "startNodeId"};
constexpr std::array<std::string_view, 11> NodeKeys{"audio",   "background", "choices",  "effects",
                                                    "id",      "next",       "portrait", "requirements",
                                                    "speaker", "text",       "type"};
constexpr std::array<std::string_view, 5> ChoiceKeys{"effects", "id", "next", "requirements", "text"};
constexpr std::array<std::string_view, 3> TripleKeys{"operation", "target", "value"};

class Mapper {
public:
    Result<NarrativeDatabase> ReadDatabase(const JsonObject& object) {
        NarrativeDatabase database;
        const Fields fields(object, DatabaseKeys);
        const Path root;
        if (!fields[0].IsAbsent())
            QW_TRY(ReadList(fields[0], root.Field("nodes"), database.nodes, &Mapper::ReadNode));
        if (!fields[1].IsAbsent()) {
            QW_TRY_ASSIGN(database.schemaVersion, ReadInt(fields[1], root.Field("schemaVersion")));
        }
        QW_TRY(ReadString(fields[2], root.Field("startNodeId"), database.startNodeId));
        return database;
    }

private:
    // Records are filled in place, in the list that holds them.
    template <typename Record>
    using ReadRecord = Result<void> (Mapper::*)(const JsonObject&, const Path&, Record&);

    Result<void> ReadNode(const JsonObject& object, const Path& path, EventNode& node) {
        const Fields fields(object, NodeKeys);
        QW_TRY(ReadString(fields[0], path.Field("audio"), node.audio));
        QW_TRY(ReadString(fields[1], path.Field("background"), node.background));
        // The story session tells a missing list from an empty one.
        if (fields[2].IsNull())
            node.choices.reset();
        else if (!fields[2].IsAbsent())
            QW_TRY(ReadList(fields[2], path.Field("choices"), node.choices.emplace(), &Mapper::ReadChoice));
        QW_TRY(ReadList(fields[3], path.Field("effects"), node.effects, &Mapper::ReadEffect));
        QW_TRY(ReadString(fields[4], path.Field("id"), node.id));
        QW_TRY(ReadString(fields[5], path.Field("next"), node.next));
        QW_TRY(ReadString(fields[6], path.Field("portrait"), node.portrait));
        QW_TRY(ReadList(fields[7], path.Field("requirements"), node.requirements, &Mapper::ReadCondition));
        QW_TRY(ReadString(fields[8], path.Field("speaker"), node.speaker));
        QW_TRY(ReadString(fields[9], path.Field("text"), node.text));
        QW_TRY(ReadString(fields[10], path.Field("type"), node.type));
        return {};
    }

    Result<void> ReadChoice(const JsonObject& object, const Path& path, ChoiceData& choice) {
        const Fields fields(object, ChoiceKeys);
        QW_TRY(ReadList(fields[0], path.Field("effects"), choice.effects, &Mapper::ReadEffect));
        QW_TRY(ReadString(fields[1], path.Field("id"), choice.id));
        QW_TRY(ReadString(fields[2], path.Field("next"), choice.next));
        QW_TRY(ReadList(fields[3], path.Field("requirements"), choice.requirements, &Mapper::ReadCondition));
        QW_TRY(ReadString(fields[4], path.Field("text"), choice.text));
        return {};
    }

    Result<void> ReadCondition(const JsonObject& object, const Path& path, ConditionData& condition) {
        return ReadTriple(object, path, condition.target, condition.operation, condition.value);
    }

    Result<void> ReadEffect(const JsonObject& object, const Path& path, EffectData& effect) {
        return ReadTriple(object, path, effect.target, effect.operation, effect.value);
    }

    Result<void> ReadTriple(const JsonObject& object, const Path& path, std::string& target,
                            std::string& operation, std::string& value) {
        const Fields fields(object, TripleKeys);
        QW_TRY(ReadString(fields[0], path.Field("operation"), operation));
        QW_TRY(ReadString(fields[1], path.Field("target"), target));
        return ReadString(fields[2], path.Field("value"), value);
    }

    // An absent list keeps the record's default (empty).
    template <typename Record>
    Result<void> ReadList(const JsonValue& value, const Path& path, std::vector<std::optional<Record>>& list,
                          ReadRecord<Record> read) {
        if (value.IsAbsent())
            return {};
        list.clear();
        if (value.IsNull())
            return {};
        if (!value.IsArray())
            return Mismatch(path, "数组", value);
        const JsonArray entries = value.Array();
        list.reserve(entries.size());
        std::size_t index = 0;
        for (const JsonValue entry : entries) {
            Path entryPath = path.Entry(index++);
            if (entry.IsNull())
                list.emplace_back(std::nullopt);
            else if (!entry.IsObject())
                return Mismatch(entryPath, "对象", entry);
            else
                QW_TRY((this->*read)(entry.Object(), entryPath, *list.emplace_back(std::in_place)));
        }
        return {};
    }

    // An absent string keeps the record's default.
    static Result<void> ReadString(const JsonValue& value, const Path& path, std::string& field) {
        if (value.IsAbsent())
            return {};
        if (value.IsNull())
            field.clear();
        else if (value.IsString())
            field.assign(value.String());
        else
            return Mismatch(path, "字符串", value);
        return {};
    }

    static Result<std::int32_t> ReadInt(const JsonValue& value, const Path& path) {
        std::int32_t number = 1; // the default, which a null keeps
        switch (Base::ReadJsonInt32(value, number)) {
        case Base::JsonInt32::Read:
        case Base::JsonInt32::Absent:
        case Base::JsonInt32::Null:
            return number;
        case Base::JsonInt32::OutOfRange:
            return Base::Error{path.ToString() + " 超出 32 位整数范围。"};
        case Base::JsonInt32::NotAnInteger:
            break;
        }
        return Mismatch(path, "整数", value);
    }
};

} // namespace

bool NarrativeConfigService::TryRead(std::string_view json, std::optional<NarrativeDatabase>& database,
                                     std::string& error) {
    database.reset();
    error.clear();
    Base::JsonDocument document;
    if (!Base::JsonDocument::TryParse(json, document, error))
        return false;
    const JsonValue root = document.Root();
    if (root.IsNull())
        return true;
    if (!root.IsObject()) {
        error = std::string("顶层应为对象，实际为") + TypeName(root) + "。";
        return false;
    }
    if (!Base::TryUnpack(Mapper{}.ReadDatabase(root.Object()), database.emplace(), error)) {
        database.reset();
        return false;
    }
    // Far beyond any real night (its longest line is a few hundred characters, its widest
    // node a handful of choices): a file past them is no story to open, and would only make
    // the checks and the screens crawl.
    for (const auto& node : database->nodes) {
        if (!node)
            continue;
        if (node->text.size() > MaxTextBytes) {
            error = "节点 " + node->id + " 的正文有 " + std::to_string(node->text.size()) +
                    " 字节，超过上限 " + std::to_string(MaxTextBytes) + "。";
            database.reset();
            return false;
        }
        if (node->choices && node->choices->size() > MaxChoicesPerNode) {
            error = "节点 " + node->id + " 有 " + std::to_string(node->choices->size()) +
                    " 个选项，超过上限 " + std::to_string(MaxChoicesPerNode) + "。";
            database.reset();
            return false;
        }
    }
    database->nodeIndex.Build(database->nodes);
    return true;
}

bool NarrativeConfigService::TryParse(std::string_view json, std::optional<NarrativeDatabase>& database,
                                      std::optional<NarrativeValidationResult>& validation,
                                      std::string& error) {
    database.reset();
    validation.reset();
    error.clear();
    if (Base::Text::IsBlank(json)) {
        error = "剧情 JSON 不能为空。";
        return false;
    }
    std::string readerError;
    if (!TryRead(json, database, readerError)) {
        error = "剧情 JSON 解析失败：" + readerError;
        return false;
    }
    if (!database) {
        error = "剧情 JSON 未生成有效数据库。";
        return false;
    }
    validation = NarrativeConfigValidator::Validate(&*database);
    if (validation->IsValid())
        return true;
    error = "剧情配置包含阻断错误。";
    return false;
}

} // namespace Quietwick::Narrative
