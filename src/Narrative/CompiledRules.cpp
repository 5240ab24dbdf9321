/*
 * Turns requirements and effects written as words into typed entries that name schema fields by
 * index and texts by position in a shared arena. The target decides the shape of an entry: numeric
 * fields are tried first, then relations, then id lists, and effects try the current node before
 * relations. An entry that fails a check on its target, value or operation becomes a fault holding
 * the message. CompiledRules appends the entries of each node or choice in turn, so a Step can
 * find them again by first index and count.
 */
#include "Narrative/CompiledRules.h"

#include "Base/Text.h"
#include "Core/GameStateSchema.h"
#include "Narrative/NormalizedText.h"

#include <array>

namespace Quietwick::Narrative {

namespace Text = Base::Text;
namespace Schema = Core::GameStateSchema;

namespace {

struct ComparisonWord {
    std::string_view word;
    Comparison comparison;
};

// Words are compared whole with the normalised operation, so the order of the rows does not matter
// and ">" is not taken for the start of ">=".
constexpr std::array NumericOperations{
    ComparisonWord{"==", Comparison::Equal},
    ComparisonWord{"equals", Comparison::Equal},
    ComparisonWord{"equal", Comparison::Equal},
    ComparisonWord{"!=", Comparison::NotEqual},
    ComparisonWord{"notequals", Comparison::NotEqual},
    ComparisonWord{"not_equal", Comparison::NotEqual},
    ComparisonWord{">", Comparison::Greater},
    ComparisonWord{"greater", Comparison::Greater},
    ComparisonWord{"<", Comparison::Less},
    ComparisonWord{"less", Comparison::Less},
    ComparisonWord{">=", Comparison::GreaterOrEqual},
    ComparisonWord{"greater_or_equal", Comparison::GreaterOrEqual},
    ComparisonWord{"greaterorequal", Comparison::GreaterOrEqual},
    ComparisonWord{"<=", Comparison::LessOrEqual},
    ComparisonWord{"less_or_equal", Comparison::LessOrEqual},
    ComparisonWord{"lessorequal", Comparison::LessOrEqual},
};

struct MembershipWord {
    std::string_view word;
    bool present;
};

// The flag is the lookup answer that satisfies the condition: "exists" wants the id in the list,
// "notexists" wants it absent. Ordering words such as ">" have no row and end as a fault.
constexpr std::array MembershipOperations{
    MembershipWord{"==", true},           MembershipWord{"equals", true},
    MembershipWord{"equal", true},        MembershipWord{"contains", true},
    MembershipWord{"exists", true},       MembershipWord{"!=", false},
    MembershipWord{"notequals", false},   MembershipWord{"not_equal", false},
    MembershipWord{"notcontains", false}, MembershipWord{"not_contains", false},
    MembershipWord{"notexists", false},   MembershipWord{"not_exists", false},
};

// ConditionEvaluator::TryGetScopedId without the copy: the id after "prefix:" or
// "prefix.", empty when the target is not scoped by prefix or its id is blank.
std::string_view ScopedId(std::string_view target, std::string_view prefix) {
    // Something must follow the separator. With prefix "abc", the target "abc:" has 4 characters,
    // no more than 3 + 1, and is refused, while "abc:x" has 5 and gives "x". This also keeps the
    // index below in range.
    if (target.size() <= prefix.size() + 1 || !target.starts_with(prefix))
        return {};
    const char separator = target[prefix.size()];
    if (separator != ':' && separator != '.')
        return {};
    const std::string_view id = target.substr(prefix.size() + 1);
    // The result is a view into target, so callers copy it into the arena before the target's text
    // goes away.
    return Text::IsBlank(id) ? std::string_view{} : id;
}

TextSpan Append(std::string& arena, std::string_view text) {
    // Offsets stay right when the arena moves its memory to grow, which a stored view would not
    // survive. With 10 bytes already there, a text of 3 bytes gives offset 10 and length 3.
    const TextSpan span{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(text.size())};
    arena.append(text);
    return span;
}

template <typename... Pieces>
TextSpan AppendJoined(std::string& arena, const Pieces&... pieces) {
    // The pieces go in back to back, so one span covers the whole message and its length is simply
    // how far the arena grew.
    const auto offset = static_cast<std::uint32_t>(arena.size());
    (arena.append(pieces), ...);
    return TextSpan{offset, static_cast<std::uint32_t>(arena.size() - offset)};
}

// The index of the numeric field a normalised target names, if any.
std::optional<std::uint8_t> NumberField(std::string_view target) {
    // The first match wins. Its index is stored in 8 bits and later used to reach the same table,
    // so the table must not outgrow that range.
    for (std::size_t i = 0; i < Schema::Numbers.size(); ++i) {
        if (Schema::Matches(Schema::Numbers[i].targets, target))
            return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

} // namespace

CompiledCondition CompileCondition(const ConditionData* condition, std::string& arena) {
    CompiledCondition compiled;
    // Failures leave through here, so the caller still gets an entry to store, with the reason as
    // its text.
    auto fault = [&](auto&&... pieces) {
        compiled.kind = CompiledCondition::Kind::Fault;
        compiled.text = AppendJoined(arena, pieces...);
        return compiled;
    };
    if (condition == nullptr)
        return fault(std::string_view("条件不能为空。"));
    // The views below are taken from these two objects, which therefore have to be named locals
    // that last until the needed texts are in the arena.
    const NormalizedText normalizedTarget(condition->target);
    const NormalizedText normalizedOperation(condition->operation);
    const std::string_view target = normalizedTarget;
    const std::string_view operation = normalizedOperation;

    const std::optional<std::uint8_t> number = NumberField(target);
    // A numeric field takes precedence over a relation. A relation target with a blank id gives an
    // empty view here and falls through to the list lookup.
    const std::string_view guestId =
        number ? std::string_view{} : ScopedId(target, Schema::Relations.scopedName);
    if (number || !guestId.empty()) {
        // The value is read before the operation, so a bad value is what is reported.
        const auto expected = Text::TryParseInt32(condition->value);
        if (!expected)
            return fault(std::string_view("条件 "), condition->target, std::string_view(" 的值必须是整数："),
                         condition->value);
        for (const auto& entry : NumericOperations) {
            if (entry.word != operation)
                continue;
            compiled.comparison = entry.comparison;
            compiled.operand = *expected;
            if (number) {
                compiled.kind = CompiledCondition::Kind::Number;
                compiled.field = *number;
            } else {
                compiled.kind = CompiledCondition::Kind::Relation;
                compiled.text = Append(arena, guestId);
            }
            return compiled;
        }
        // This message shows the operation in its normalised form, while the value error above
        // quotes the target and value as written.
        return fault(std::string_view("数值条件不支持操作符："), operation);
    }

    // Scoped forms first, then the bare names, whose id is the value exactly as written.
    std::optional<std::uint8_t> list;
    std::string_view id;
    // Testing list in the loop condition stops at the first match and also skips the whole second
    // pass, so a scoped id is not replaced by the value.
    for (std::size_t i = 0; i < Schema::IdLists.size() && !list; ++i) {
        if (const std::string_view scoped = ScopedId(target, Schema::IdLists[i].scopedName);
            !scoped.empty()) {
            list = static_cast<std::uint8_t>(i);
            id = scoped;
        }
    }
    for (std::size_t i = 0; i < Schema::IdLists.size() && !list; ++i) {
        // Lists without bareInRequirements can be tested only in scoped form. CompileEffect has no
        // such check, so a bare name can be valid in an effect and still be an unknown target
        // here.
        if (Schema::IdLists[i].bareInRequirements && Schema::Matches(Schema::IdLists[i].bareNames, target)) {
            list = static_cast<std::uint8_t>(i);
            id = condition->value;
        }
    }
    if (!list)
        return fault(std::string_view("未知条件目标："), condition->target);
    for (const auto& entry : MembershipOperations) {
        if (entry.word == operation) {
            compiled.kind = CompiledCondition::Kind::Member;
            compiled.field = *list;
            compiled.present = entry.present;
            compiled.text = Append(arena, id);
            return compiled;
        }
    }
    return fault(std::string_view("集合条件不支持操作符："), operation);
}

CompiledEffect CompileEffect(const EffectData* effect, std::string& arena) {
    CompiledEffect compiled;
    auto fault = [&](auto&&... pieces) {
        compiled.kind = CompiledEffect::Kind::Fault;
        compiled.text = AppendJoined(arena, pieces...);
        return compiled;
    };
    if (effect == nullptr) {
        compiled.kind = CompiledEffect::Kind::MissingEntry;
        compiled.text = Append(arena, "效果不能为空。");
        return compiled;
    }
    const NormalizedText normalizedTarget(effect->target);
    const NormalizedText normalizedOperation(effect->operation);
    const std::string_view target = normalizedTarget;
    const std::string_view operation = normalizedOperation;

    if (const std::optional<std::uint8_t> number = NumberField(target)) {
        // As with conditions, the value is checked before the operation, so an entry with both
        // wrong reports the value.
        const auto parsed = Text::TryParseInt32(effect->value);
        if (!parsed)
            return fault(std::string_view("数值效果的值必须是整数："), effect->value);
        if (operation != "add" && operation != "set")
            return fault(std::string_view("数值效果不支持操作符："), effect->operation);
        compiled.kind =
            operation == "add" ? CompiledEffect::Kind::AddNumber : CompiledEffect::Kind::SetNumber;
        compiled.field = *number;
        compiled.operand = *parsed;
        return compiled;
    }

    if (Schema::Matches(Schema::CurrentNodeId.targets, target)) {
        if (operation != "set")
            return fault(std::string_view("currentNodeId 只支持 set 操作。"));
        compiled.kind = CompiledEffect::Kind::SetCurrentNode;
        // The value goes in untrimmed and unchecked, unlike the item id of a list effect below.
        compiled.text = Append(arena, effect->value);
        return compiled;
    }

    if (const std::string_view guestId = ScopedId(target, Schema::Relations.scopedName); !guestId.empty()) {
        const auto parsed = Text::TryParseInt32(effect->value);
        if (!parsed)
            return fault(std::string_view("关系效果的值必须是整数："), effect->value);
        if (operation != "add" && operation != "set")
            return fault(std::string_view("关系效果不支持操作符："), effect->operation);
        compiled.kind =
            operation == "add" ? CompiledEffect::Kind::AddRelation : CompiledEffect::Kind::SetRelation;
        compiled.operand = *parsed;
        compiled.text = Append(arena, guestId);
        return compiled;
    }

    // Scoped forms first; a bare name takes the value, trimmed, as its item id.
    std::optional<std::uint8_t> list;
    // The value serves as the id unless a scoped match replaces it; in that case the effect's
    // value plays no part.
    std::string_view itemId = Text::Trim(effect->value);
    for (std::size_t i = 0; i < Schema::IdLists.size() && !list; ++i) {
        if (const std::string_view scoped = ScopedId(target, Schema::IdLists[i].scopedName);
            !scoped.empty()) {
            list = static_cast<std::uint8_t>(i);
            itemId = scoped;
        }
    }
    for (std::size_t i = 0; i < Schema::IdLists.size() && !list; ++i) {
        if (Schema::Matches(Schema::IdLists[i].bareNames, target))
            list = static_cast<std::uint8_t>(i);
    }
    // A bare name with a blank value ends here too, under the same message as a target that
    // matches nothing.
    if (!list || Text::IsBlank(itemId))
        return fault(std::string_view("未知效果目标："), effect->target);
    // All three words give the same kind of entry, so "set" on a list is not distinguished from
    // "add" once compiled.
    if (operation == "add" || operation == "unlock" || operation == "set")
        compiled.kind = CompiledEffect::Kind::AddToList;
    else if (operation == "remove")
        compiled.kind = CompiledEffect::Kind::RemoveFromList;
    else
        return fault(std::string_view("集合效果不支持操作符："), effect->operation);
    compiled.field = *list;
    compiled.text = Append(arena, itemId);
    return compiled;
}

void CompiledRules::Reserve(std::size_t conditions, std::size_t effects, std::size_t textBytes) {
    // Ranges and spans are positions, so going past these sizes does not invalidate them. The
    // programs handed out by Requirements and Effects do view this storage and must be taken again
    // after anything is added.
    _conditions.reserve(conditions);
    _effects.reserve(effects);
    _arena.reserve(textBytes);
}

CompiledRules::Step CompiledRules::Add(const ConditionList& requirements, const EffectList& effects,
                                       std::size_t node, std::optional<std::size_t> choice) {
    Step step;
    // The range is fixed before the entries go in: with 5 conditions stored and 2 requirements, it
    // is first 5, count 2, covering indices 5 and 6. Faulty entries are stored as well, which
    // keeps the count equal to the list's size.
    step.requirements = {static_cast<std::uint32_t>(_conditions.size()),
                         static_cast<std::uint32_t>(requirements.size())};
    for (std::size_t i = 0; i < requirements.size(); ++i) {
        // This reference is good only until the next emplace_back, which may move the vector, so
        // it is used within this pass alone.
        const CompiledCondition& compiled =
            _conditions.emplace_back(CompileCondition(requirements[i] ? &*requirements[i] : nullptr, _arena));
        if (compiled.kind == CompiledCondition::Kind::Fault)
            _faults.push_back(RuleFault{node, choice, RuleFault::List::Requirements, i,
                                        std::string(compiled.text.In(_arena))});
    }
    step.effects = {static_cast<std::uint32_t>(_effects.size()), static_cast<std::uint32_t>(effects.size())};
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const CompiledEffect& compiled =
            _effects.emplace_back(CompileEffect(effects[i] ? &*effects[i] : nullptr, _arena));
        // IsFault covers both a missing entry and a faulty one. The message is copied into its own
        // string, so the record does not depend on the arena.
        if (compiled.IsFault())
            _faults.push_back(
                RuleFault{node, choice, RuleFault::List::Effects, i, std::string(compiled.text.In(_arena))});
    }
    return step;
}

} // namespace Quietwick::Narrative
