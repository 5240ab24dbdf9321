#pragma once

#include "Narrative/NarrativeData.h"
#include "Narrative/NarrativeNodeIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Narrative {

enum class ValidationSeverity { Warning = 0, Error = 1 };

// What an issue is about, by position in the file's lists, so that tools can point at it
// without reading the message back; the game reads only the message.
struct IssueSubject {
    enum class Kind { Database, StartNode, Node, Choice };
    Kind kind{Kind::Database};
    std::size_t node{0};   // position in nodes, from 0 (Node, Choice)
    std::size_t choice{0}; // position in that node's choices, from 0 (Choice)

    static IssueSubject Start() { return {Kind::StartNode, 0, 0}; }
    static IssueSubject AtNode(std::size_t node) { return {Kind::Node, node, 0}; }
    static IssueSubject AtChoice(std::size_t node, std::size_t choice) {
        return {Kind::Choice, node, choice};
    }
    friend bool operator==(const IssueSubject&, const IssueSubject&) = default;
};

class ValidationIssue {
public:
    ValidationIssue(ValidationSeverity severity, std::string message, IssueSubject subject = {})
        : _severity(severity), _message(std::move(message)), _subject(subject) {}

    ValidationSeverity Severity() const { return _severity; }
    const std::string& Message() const { return _message; }
    const IssueSubject& Subject() const { return _subject; }

private:
    ValidationSeverity _severity;
    std::string _message;
    IssueSubject _subject;
};

// Ordered findings of one validation. Valid until the first error is added.
class NarrativeValidationResult {
public:
    const std::vector<ValidationIssue>& Issues() const { return _issues; }
    bool IsValid() const { return _isValid; }

    void AddError(std::string message, IssueSubject subject = {});
    void AddWarning(std::string message, IssueSubject subject = {});

private:
    std::vector<ValidationIssue> _issues;
    bool _isValid{true};
};

// Checks the structure of a night's graph: ids, links, choices, texts, reachability.
// Requirements and effects are not looked into; they are judged when evaluated. Those that
// fail whatever the state are listed, with their places, by the node index that compiles
// them when the night is read (NarrativeNodeIndex::RuleFaults).
class NarrativeConfigValidator {
public:
    // Accepts a missing database; never fails.
    static NarrativeValidationResult Validate(const NarrativeDatabase* database);

    // Begins the warning for two choices whose choice keys are equal (an id holding ':'
    // can make them so); the session would take the second for already executed.
    static constexpr std::string_view ChoiceKeyCollision = "选项记录键重复：";

private:
    static void ValidateNodeContent(const EventNode& node, std::size_t position,
                                    NarrativeValidationResult& result);
    // The index knows every node (first occurrence of each id, in list order) and its links;
    // positions gives each entry's place in the node list.
    static void ValidateReferences(const NarrativeNodeIndex::Entry& node, std::size_t position,
                                   NarrativeValidationResult& result);
    static void AddReachabilityWarnings(const NarrativeNodeIndex::Entry& start,
                                        const NarrativeNodeIndex& nodes,
                                        const std::vector<std::size_t>& positions,
                                        NarrativeValidationResult& result);
    static void AddChoiceKeyWarnings(const NarrativeNodeIndex& nodes,
                                     const std::vector<std::size_t>& positions,
                                     NarrativeValidationResult& result);
};

} // namespace Quietwick::Narrative
