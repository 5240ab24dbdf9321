/*
 * Passes the command-line words after the program name, the standard streams and whether stderr is
 * a terminal to RunStoryCommand, whose result becomes the exit status.
 */
#include "Commands/StoryCommand.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return Quietwick::Tools::RunStoryCommand(arguments, std::cin, std::cout, std::cerr,
                                             isatty(STDERR_FILENO) == 1);
}
