/*
 * Plays one night as a loop of action lines, typed at a prompt or taken from a script. RunPlay
 * loads the story, the state and the script in that order and starts a session; each line then
 * goes to Playtest, which moves the session and prints the node it lands on. A typed number refers
 * to the choices stored by the last Show, so Show has to follow each accepted move. A refused
 * action is reported and play goes on, with only the exit status remembering it.
 */
#include "Play/StoryPlay.h"

#include "Base/Text.h"
#include "Common/ReportText.h"
#include "Common/StoryFiles.h"
#include "Lint/StoryLint.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/EndOfNightService.h"
#include "Systems/NightStartService.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>

namespace Quietwick::Tools {

namespace {

using Narrative::NarrativeSession;

// Keeps references to the session and the stream, so both must outlive it.
class Playtest {
public:
    Playtest(NarrativeSession& session, bool interactive, std::ostream& output)
        : _session(session), _interactive(interactive), _output(output) {}

    // Prints the node and its choices; true when the node is terminal.
    bool Show() {
        const auto& node = _session.CurrentNode();
        // Stored before anything is printed, because the printed list, the terminal test and the
        // number lookup in Act all have to agree on it.
        _choices = _session.GetAvailableChoices();
        _output << "node " << OneLine(node.id) << "\n";
        _output << "choices";
        for (const auto* choice : _choices)
            _output << " " << OneLine(choice->id);
        _output << "\n";
        if (_interactive) {
            _output << "  "
                    << OneLine(Base::Text::IsBlank(node.speaker) ? std::string("(no speaker)") : node.speaker)
                    << ": " << OneLine(node.text) << "\n";
            for (std::size_t i = 0; i < _choices.size(); ++i)
                _output << "  " << i + 1 << ") " << OneLine(_choices[i]->text) << "  ["
                        << OneLine(_choices[i]->id) << "]\n";
        }
        // The count is of the choices on offer now, not of those written in the node.
        if (Systems::EndOfNightService::IsTerminal(node, _choices.size())) {
            _output << "end\n";
            return true;
        }
        if (_interactive)
            _output << (_choices.empty() ? "  (Enter to continue)\n" : "  (number or choice id)\n");
        return false;
    }

    // Runs one action line; false when it was refused. Sets terminal after a move.
    bool Act(const std::string& line, bool& terminal) {
        std::string error;
        bool accepted = false;
        const std::string_view trimmed = Base::Text::Trim(line);
        // An empty line means continue only in interactive play; in a script RunPlay skips it
        // before it gets here.
        if (trimmed == "continue" || (_interactive && trimmed.empty())) {
            accepted = _session.TryAdvance(error);
        } else if (line.starts_with("choose ")) {
            // Drops the seven characters of "choose " and passes on the rest of the untrimmed
            // line, so extra spaces count as part of the id.
            accepted = _session.TrySelectChoice(std::string_view(line).substr(7), error);
        } else if (_interactive && IsNumber(trimmed)) {
            // IsNumber allows at most five digits, so stoul cannot overflow. Typing 3 picks
            // _choices[2]; 0 or a number past the end is refused. A choice whose id is itself such
            // a number needs the "choose " form.
            const std::size_t number = std::stoul(std::string(trimmed));
            if (number >= 1 && number <= _choices.size())
                accepted = _session.TrySelectChoice(_choices[number - 1]->id, error);
            else
                error = "no choice numbered " + std::string(trimmed);
        } else if (_interactive && !trimmed.empty()) {
            accepted = _session.TrySelectChoice(trimmed, error);
        } else {
            error = "unknown action: " + std::string(trimmed);
        }
        // A refusal leaves terminal untouched, so the caller's loop goes on from the same choices.
        if (!accepted) {
            _output << "error " << OneLine(error) << "\n";
            return false;
        }
        terminal = Show();
        return true;
    }

private:
    // Six digits or more are not a number here, and interactive play then tries them as a choice
    // id.
    static bool IsNumber(std::string_view text) {
        return !text.empty() && text.size() < 6 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    NarrativeSession& _session;
    bool _interactive;
    std::ostream& _output;
    std::vector<const Narrative::ChoiceData*> _choices;
};

bool IsSkipped(std::string_view line) {
    const auto trimmed = Base::Text::Trim(line);
    return trimmed.empty() || trimmed.front() == '#';
}

} // namespace

int RunPlay(const std::string& file, const PlayOptions& options, std::istream& input, std::ostream& output,
            std::ostream& errors) {
    std::string text;
    std::string error;
    if (!StoryFiles::TryReadText(file, text, error)) {
        errors << OneLine(file) << ": error: " << OneLine(error) << "\n";
        return 2;
    }
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    if (!Narrative::NarrativeConfigService::TryParse(text, database, validation, error)) {
        // The findings are printed only when TryParse gave a validation result; otherwise the
        // error line stands alone.
        LintOptions lintOptions;
        lintOptions.runTimeChecks = false;
        for (const auto& finding : LintStory(file, text, lintOptions))
            if (validation)
                errors << OneLine(FormatFinding(finding)) << "\n";
        errors << OneLine(file) << ": error: " << OneLine(error) << "\n";
        return 2;
    }

    Core::GameState state;
    if (options.statePath && !StoryFiles::TryLoadState(*options.statePath, state, error)) {
        errors << OneLine(*options.statePath) << ": error: " << OneLine(error) << "\n";
        return 2;
    }
    // A script file is read whole, capped, and only as a regular file: a directory does not
    // play as an empty script, /dev/zero does not fill the memory.
    std::istringstream scriptFile;
    // scriptFile is declared outside the block below because this pointer may refer to it for the
    // rest of the function.
    std::istream* actions = &input;
    if (options.scriptPath && *options.scriptPath != "-") {
        std::string script;
        if (!StoryFiles::TryReadText(*options.scriptPath, script, error, StoryFiles::MaxScriptBytes)) {
            errors << OneLine(*options.scriptPath) << ": error: cannot read the script: " << OneLine(error)
                   << "\n";
            return 2;
        }
        scriptFile.str(std::move(script));
        actions = &scriptFile;
    }
    // A script path of "-" reads the same input stream as interactive play, but without prompts
    // and with script rules.
    const bool interactive = !options.scriptPath;

    bool allAccepted = true;
    // This state object is also the one written to outPath at the end. A night that cannot start
    // gives status 1, and the state is still written.
    std::optional<NarrativeSession> session = Systems::NightStartService::TryStart(*database, state, error);
    if (!session) {
        output << "error " << OneLine(error) << "\n";
        allAccepted = false;
    } else {
        Playtest playtest(*session, interactive, output);
        bool terminal = playtest.Show();
        while (!terminal) {
            if (interactive)
                output << "> " << std::flush;
            std::string lineError;
            std::optional<std::string> next = StoryFiles::ReadLine(*actions, lineError);
            // An unusable line ends the run with 2 before any state is saved, unlike a refused
            // action.
            if (!lineError.empty()) {
                errors << "error: the actions hold " << lineError << "\n";
                return 2;
            }
            // Running out of actions is not a refusal: a script may stop before the night ends and
            // still return 0.
            if (!next)
                break;
            std::string line = std::move(*next);
            // Without this, "choose a" from a file with CRLF line ends would look for an id ending
            // in a carriage return.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!interactive && IsSkipped(line))
                continue;
            if (!playtest.Act(line, terminal))
                allAccepted = false;
        }
    }
    if (options.outPath && !StoryFiles::TrySaveState(*options.outPath, state, error)) {
        errors << OneLine(*options.outPath) << ": error: " << OneLine(error) << "\n";
        return 2;
    }
    return allAccepted ? 0 : 1;
}

} // namespace Quietwick::Tools
