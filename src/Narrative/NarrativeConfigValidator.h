#pragma once

#include "Narrative/NarrativeData.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quietwick::Narrative {

enum class ValidationSeverity { Warning = 0, Error = 1 };

class ValidationIssue {
public:
    ValidationIssue(ValidationSeverity severity, std::string message)
        : _severity(severity), _message(std::move(message)) {}

    ValidationSeverity Severity() const { return _severity; }
    const std::string& Message() const { return _message; }

private:
    ValidationSeverity _severity;
    std::string _message;
};

// Ordered findings of one validation. Valid until the first error is added.
class NarrativeValidationResult {
public:
    const std::vector<ValidationIssue>& Issues() const { return _issues; }
    bool IsValid() const { return _isValid; }

    void AddError(std::string message);
    void AddWarning(std::string message);

private:
    std::vector<ValidationIssue> _issues;
    bool _isValid{true};
};

// Checks the structure of a night's graph: ids, links, choices, texts, reachability.
// Requirements and effects are not looked into; they are judged when evaluated.
class NarrativeConfigValidator {
public:
    // Accepts a missing database; never fails.
    static NarrativeValidationResult Validate(const NarrativeDatabase* database);

private:
    // Id index in insertion order, ordinal lookup.
    struct NodeIndex {
        std::vector<const EventNode*> ordered;
        std::unordered_map<std::string_view, const EventNode*> byId;

        bool Contains(std::string_view id) const { return byId.contains(id); }
    };

    static void ValidateNodeContent(const EventNode& node, NarrativeValidationResult& result);
    static void ValidateReferences(const EventNode& node, const NodeIndex& nodes,
                                   NarrativeValidationResult& result);
    static void AddReachabilityWarnings(const std::string& startId, const NodeIndex& nodes,
                                        NarrativeValidationResult& result);
};

} // namespace Quietwick::Narrative
