/*
 * Turns the command line into options, answers help and version requests on stdout, and otherwise
 * runs the game; exit code 2 means bad arguments, 1 an exception that escaped from the game.
 */
#include "app/CommandLine.hpp"
#include "app/GameApp.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Skips argv[0], the program's own name.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedOptions parsed = ParseCommandLine(arguments);
    if (!parsed.Ok()) {
        std::fprintf(stderr, "fenceline: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("fenceline %s\n", FENCELINE_VERSION);
        return 0;
    }
    try {
        return RunGame(parsed.options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fenceline: %s\n", error.what());
        return 1;
    }
}
