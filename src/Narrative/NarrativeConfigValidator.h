#pragma once

#include "Narrative/NarrativeData.h"
#include "Narrative/NarrativeNodeIndex.h"

#include <string>
#include <string_view>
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
    static void ValidateNodeContent(const EventNode& node, NarrativeValidationResult& result);
    // The index knows every node (first occurrence of each id, in list order) and its links.
    static void ValidateReferences(const NarrativeNodeIndex::Entry& node, NarrativeValidationResult& result);
    static void AddReachabilityWarnings(const NarrativeNodeIndex::Entry& start,
                                        const NarrativeNodeIndex& nodes, NarrativeValidationResult& result);
};

} // namespace Quietwick::Narrative
