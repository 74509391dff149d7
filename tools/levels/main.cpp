/*
 * Passes the command line, the standard streams and two directories fixed by macros to Run, whose
 * result becomes the exit code.
 */
#include "levels/LevelTool.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    LevelTool::ToolSettings settings;
    settings.DefaultConfigDir = FENCELINE_DEFAULT_CONFIG_DIR;
    settings.AssetsDir = FENCELINE_DEFAULT_ASSETS_DIR;
    return LevelTool::Run(args, std::cout, std::cerr, settings);
}
