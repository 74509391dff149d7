/*
 * Exports the generated sounds into the directory named on the command line.
 */
#include "Synth.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: fenceline-synth OUTPUT_DIR\n  writes the game's sounds and music as WAV files\n");
        // Here argc is 2 only for --help; write failures exit 1 instead.
        return argc == 2 ? 0 : 2;
    }
    return Synth::WriteAll(argv[1]) ? 0 : 1;
}
