/*
 * Turns a parsed night into Graphviz DOT text and can have the dot program render that text to an
 * SVG file. WriteStoryDot indexes the nodes by id, walks the links from the start node to learn
 * which are reached, then emits nodes first and edges second. TryWriteSvg passes the DOT text to
 * dot in a temporary file, reads the SVG back through a pipe into memory, and touches the output
 * path only after dot has exited with status 0.
 */
#include "Play/StoryGraph.h"

#include "Base/Text.h"
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace Quietwick::Tools {

namespace {

using Narrative::EventNode;

// A story map of thousands of nodes is a few megabytes.
constexpr std::size_t MaxSvgBytes = std::size_t{256} << 20;

// Prepares text for a DOT double-quoted string. A quote or backslash gains a backslash, a newline
// becomes a backslash and an n, which Graphviz draws as a line break, and a carriage return is
// dropped.
std::string Escape(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        if (c == '\n')
            escaped += "\\n";
        else if (c != '\r')
            escaped += c;
    }
    return escaped;
}

std::string Quoted(std::string_view text) {
    return "\"" + Escape(text) + "\"";
}

// Every link of a node, whether or not its requirements could ever hold.
std::vector<std::string> Links(const EventNode& node) {
    // Repeated targets are kept; the caller's reached set drops them.
    std::vector<std::string> links;
    if (!Base::Text::IsBlank(node.next))
        links.push_back(node.next);
    if (node.choices)
        for (const auto& choice : *node.choices)
            if (choice && !Base::Text::IsBlank(choice->next))
                links.push_back(choice->next);
    return links;
}

} // namespace

std::string WriteStoryDot(const Narrative::NarrativeDatabase& database, const std::string& title) {
    // Both containers point into the database. emplace refuses a second node with the same id, so
    // the first one in file order is the one drawn.
    std::unordered_map<std::string, const EventNode*> nodes;
    std::vector<const EventNode*> ordered;
    for (const auto& node : database.nodes)
        if (node && !Base::Text::IsBlank(node->id) && nodes.emplace(node->id, &*node).second)
            ordered.push_back(&*node);

    std::unordered_set<std::string> reached;
    // A depth-first walk on its own stack, so a long story does not deepen the call stack. An id
    // enters reached before its links are pushed, which ends loops in the story.
    std::vector<std::string> pending{database.startNodeId};
    while (!pending.empty()) {
        std::string id = std::move(pending.back());
        pending.pop_back();
        auto found = nodes.find(id);
        if (found == nodes.end() || !reached.insert(id).second)
            continue;
        for (auto& link : Links(*found->second))
            pending.push_back(std::move(link));
    }

    std::string dot = "digraph story {\n";
    dot += "  graph [label=" + Quoted(title) + ", labelloc=t, rankdir=TB];\n";
    dot += "  node [shape=box, style=\"rounded,filled\", fontname=\"Noto Sans CJK SC\"];\n";
    dot += "  edge [fontname=\"Noto Sans CJK SC\", fontsize=10];\n";
    for (const EventNode* node : ordered) {
        const bool terminal = !node->HasChoiceList() && Base::Text::IsBlank(node->next);
        // The first match wins: a start node that is also an ending stays palegreen, and an ending
        // with neither choices nor next is salmon, not gold.
        const char* fill = node->id == database.startNodeId ? "palegreen"
                           : node->IsEnding()               ? "salmon"
                           : terminal                       ? "gold"
                           : node->HasChoiceList()          ? "lightblue"
                                                            : "white";
        std::string label = node->id;
        if (!Base::Text::IsBlank(node->speaker))
            label += "\n" + node->speaker;
        dot += "  " + Quoted(node->id) + " [label=" + Quoted(label) + ", fillcolor=" + fill;
        if (!reached.contains(node->id))
            dot +=
                ", style=\"rounded,filled,dashed\", color=gray50, fontcolor=gray50, xlabel=\"unreachable\"";
        dot += "];\n";
    }
    std::set<std::string> missing;
    // A missing target gets a node statement just before its first edge, and the set keeps it to
    // one. Without the statement Graphviz would create the node itself in the default box style.
    auto edge = [&](const EventNode& from, const std::string& to, const std::string& attributes) {
        if (!nodes.contains(to) && missing.insert(to).second)
            dot += "  " + Quoted(to) + " [label=" + Quoted("missing: " + to) +
                   ", shape=plaintext, style=\"\", fontcolor=red];\n";
        dot += "  " + Quoted(from.id) + " -> " + Quoted(to) + attributes + ";\n";
    };
    for (const EventNode* node : ordered) {
        if (!Base::Text::IsBlank(node->next))
            edge(*node, node->next, node->HasChoiceList() ? " [color=gray60, label=\"next\"]" : "");
        if (!node->choices)
            continue;
        for (const auto& choice : *node->choices) {
            if (!choice || Base::Text::IsBlank(choice->next))
                continue;
            // The bracket stays open so that a style can still be appended; the call to edge
            // closes it.
            std::string attributes = " [label=" + Quoted(choice->text);
            if (!choice->requirements.empty())
                attributes += ", style=dashed";
            edge(*node, choice->next, attributes + "]");
        }
    }
    dot += "}\n";
    return dot;
}

bool TryWriteSvg(const std::string& dot, const std::string& outputPath, std::string& error) {
    error.clear();
    // mkstemp replaces the X characters in place, so inputPath then holds the real name. Each
    // return after it succeeds must remove that file.
    std::string inputPath = (std::filesystem::temp_directory_path() / "quietwick-story-XXXXXX").string();
    int input = mkstemp(inputPath.data());
    if (input < 0) {
        error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return false;
    }
    bool written = ::write(input, dot.data(), dot.size()) == static_cast<ssize_t>(dot.size());
    ::close(input);
    if (!written) {
        std::remove(inputPath.c_str());
        error = "cannot write the temporary DOT file";
        return false;
    }
    // Graphviz writes to a pipe, never to a path: the SVG then goes into place through the
    // same writer as every other output, so a link swapped in at the path meanwhile receives
    // nothing.
    int pipeEnds[2];
    // O_CLOEXEC keeps the original pipe ends out of dot. The copy made onto standard output loses
    // the flag, so it stays open there.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        std::remove(inputPath.c_str());
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::string program = "dot";
    std::string format = "-Tsvg";
    std::vector<char*> arguments{program.data(), format.data(), inputPath.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number instead of setting errno, which is why the message
    // below uses spawned.
    const int spawned = posix_spawnp(&child, "dot", &actions, nullptr, arguments.data(), environ);
    // The parent has to close its own write end next, or the read loop would wait for an end of
    // file that cannot come.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string svg;
    bool tooLarge = false;
    if (spawned == 0) {
        char buffer[65536];
        while (true) {
            const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            // Tested before the append, so svg holds at most MaxSvgBytes; a size of exactly the
            // limit passes.
            if (svg.size() + static_cast<std::size_t>(count) > MaxSvgBytes) {
                tooLarge = true;
                break;
            }
            svg.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(pipeEnds[0]); // a child still writing gets SIGPIPE and ends
    int status = 0;
    if (spawned == 0) {
        // Reaps the child, also after an oversized SVG. The read end must be closed by now, or a
        // dot blocked on a full pipe would not finish.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Removed only after the wait, because dot opens the file by name.
    std::remove(inputPath.c_str());
    if (spawned != 0) {
        error = std::string("cannot run Graphviz's dot (install graphviz): ") + std::strerror(spawned);
        return false;
    }
    // Tested before the exit status: a dot ended by SIGPIPE also fails that test, with a vaguer
    // message.
    if (tooLarge) {
        error = "Graphviz's SVG is larger than " + std::to_string(MaxSvgBytes) + " bytes";
        return false;
    }
    // WEXITSTATUS has a meaning only when WIFEXITED holds, so the order of the two tests matters.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "Graphviz's dot failed";
        return false;
    }
    Engine::PosixFileSystem files;
    if (!Engine::Files::TryWriteUserFileAtomically(files, outputPath, svg, error)) {
        error = "cannot write the file: " + error;
        return false;
    }
    return true;
}

} // namespace Quietwick::Tools
