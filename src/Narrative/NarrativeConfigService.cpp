#include "Narrative/NarrativeConfigService.h"

#include "Base/JsonDocument.h"
#include "Base/Text.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace Quietwick::Narrative {

namespace {

using Json = nlohmann::json;

// A field whose JSON type does not fit; the message names the field by its path.
struct MappingError {
    std::string message;
};

const char* TypeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
        return "对象";
    case Json::value_t::array:
        return "数组";
    case Json::value_t::string:
        return "字符串";
    case Json::value_t::boolean:
        return "布尔值";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "数字";
    default:
        return "null";
    }
}

// Where a value sits, as a chain on the stack; spelt out only when a message needs it,
// so that reading a large file builds no path strings.
struct Path {
    const Path* parent{nullptr};
    const char* key{nullptr}; // a field name, or nullptr for a list position
    std::size_t index{0};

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

[[noreturn]] void Mismatch(const Path& path, const char* expected, const Json& actual) {
    throw MappingError{path.ToString() + " 应为" + expected + "，实际为" + TypeName(actual) + "。"};
}

// The reader moves strings out of the parsed document instead of copying them.
class Mapper {
public:
    NarrativeDatabase ReadDatabase(Json& object) {
        NarrativeDatabase database;
        for (auto& [key, value] : object.items()) {
            const Path root;
            if (key == "schemaVersion")
                database.schemaVersion = ReadInt(value, root.Field("schemaVersion"));
            else if (key == "startNodeId")
                ReadString(value, root.Field("startNodeId"), database.startNodeId);
            else if (key == "nodes")
                ReadList(value, root.Field("nodes"), database.nodes, &Mapper::ReadNode);
        }
        return database;
    }

private:
    template <typename Record>
    using ReadRecord = Record (Mapper::*)(Json&, const Path&);

    EventNode ReadNode(Json& object, const Path& path) {
        EventNode node;
        for (auto& [key, value] : object.items()) {
            if (key == "id")
                ReadString(value, path.Field("id"), node.id);
            else if (key == "type")
                ReadString(value, path.Field("type"), node.type);
            else if (key == "speaker")
                ReadString(value, path.Field("speaker"), node.speaker);
            else if (key == "text")
                ReadString(value, path.Field("text"), node.text);
            else if (key == "portrait")
                ReadString(value, path.Field("portrait"), node.portrait);
            else if (key == "background")
                ReadString(value, path.Field("background"), node.background);
            else if (key == "audio")
                ReadString(value, path.Field("audio"), node.audio);
            else if (key == "requirements")
                ReadList(value, path.Field("requirements"), node.requirements, &Mapper::ReadCondition);
            else if (key == "effects")
                ReadList(value, path.Field("effects"), node.effects, &Mapper::ReadEffect);
            else if (key == "choices") {
                // The story session tells a missing list from an empty one.
                if (value.is_null())
                    node.choices.reset();
                else
                    ReadList(value, path.Field("choices"), node.choices.emplace(), &Mapper::ReadChoice);
            } else if (key == "next")
                ReadString(value, path.Field("next"), node.next);
        }
        return node;
    }

    ChoiceData ReadChoice(Json& object, const Path& path) {
        ChoiceData choice;
        for (auto& [key, value] : object.items()) {
            if (key == "id")
                ReadString(value, path.Field("id"), choice.id);
            else if (key == "text")
                ReadString(value, path.Field("text"), choice.text);
            else if (key == "requirements")
                ReadList(value, path.Field("requirements"), choice.requirements, &Mapper::ReadCondition);
            else if (key == "effects")
                ReadList(value, path.Field("effects"), choice.effects, &Mapper::ReadEffect);
            else if (key == "next")
                ReadString(value, path.Field("next"), choice.next);
        }
        return choice;
    }

    ConditionData ReadCondition(Json& object, const Path& path) {
        ConditionData condition;
        ReadTriple(object, path, condition.target, condition.operation, condition.value);
        return condition;
    }

    EffectData ReadEffect(Json& object, const Path& path) {
        EffectData effect;
        ReadTriple(object, path, effect.target, effect.operation, effect.value);
        return effect;
    }

    void ReadTriple(Json& object, const Path& path, std::string& target, std::string& operation,
                    std::string& value) {
        for (auto& [key, field] : object.items()) {
            if (key == "target")
                ReadString(field, path.Field("target"), target);
            else if (key == "operation")
                ReadString(field, path.Field("operation"), operation);
            else if (key == "value")
                ReadString(field, path.Field("value"), value);
        }
    }

    template <typename Record>
    void ReadList(Json& value, const Path& path, std::vector<std::optional<Record>>& list,
                  ReadRecord<Record> read) {
        list.clear();
        if (value.is_null())
            return;
        if (!value.is_array())
            Mismatch(path, "数组", value);
        list.reserve(value.size());
        std::size_t index = 0;
        for (auto& entry : value) {
            Path entryPath = path.Entry(index++);
            if (entry.is_null())
                list.emplace_back(std::nullopt);
            else if (!entry.is_object())
                Mismatch(entryPath, "对象", entry);
            else
                list.emplace_back((this->*read)(entry, entryPath));
        }
    }

    static void ReadString(Json& value, const Path& path, std::string& field) {
        if (value.is_null())
            field.clear();
        else if (value.is_string())
            field = std::move(value.get_ref<std::string&>());
        else
            Mismatch(path, "字符串", value);
    }

    static std::int32_t ReadInt(const Json& value, const Path& path) {
        if (value.is_null())
            return 1;
        if (value.is_number_integer()) {
            // number_unsigned and number_integer both answer is_number_integer.
            if (value.is_number_unsigned()) {
                if (value.get<std::uint64_t>() <=
                    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                    return static_cast<std::int32_t>(value.get<std::uint64_t>());
            } else {
                auto number = value.get<std::int64_t>();
                if (number >= std::numeric_limits<std::int32_t>::min() &&
                    number <= std::numeric_limits<std::int32_t>::max())
                    return static_cast<std::int32_t>(number);
            }
            throw MappingError{path.ToString() + " 超出 32 位整数范围。"};
        }
        Mismatch(path, "整数", value);
    }
};

} // namespace

bool NarrativeConfigService::TryRead(std::string_view json, std::optional<NarrativeDatabase>& database,
                                     std::string& error) {
    database.reset();
    error.clear();
    Json document;
    if (!Core::TryParseJsonDocument(json, document, error))
        return false;
    if (document.is_null())
        return true;
    if (!document.is_object()) {
        error = std::string("顶层应为对象，实际为") + TypeName(document) + "。";
        return false;
    }
    try {
        database = Mapper{}.ReadDatabase(document);
    } catch (const MappingError& mismatch) {
        error = mismatch.message;
        return false;
    }
    return true;
}

bool NarrativeConfigService::TryParse(std::string_view json, std::optional<NarrativeDatabase>& database,
                                      std::optional<NarrativeValidationResult>& validation,
                                      std::string& error) {
    database.reset();
    validation.reset();
    error.clear();
    if (Core::Text::IsBlank(json)) {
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
