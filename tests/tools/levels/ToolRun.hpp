/*
 * Calls the tool's entry function with string streams in place of the console and hands back its
 * exit code and both texts, so a test can assert on them.
 */
#pragma once

#include "common/TestPaths.hpp"
#include "levels/LevelTool.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace LevelToolTest {

struct ToolRun {
    // Stays at -1 until Run has returned, so an unfilled result does not look like success.
    int code = -1;
    std::string out;
    std::string err;
};

/// Runs `fenceline-levels` in-process with the shipped assets and `defaultConfig` as the default --config.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& defaultConfig = {})
{
    LevelTool::ToolSettings settings;
    settings.DefaultConfigDir = defaultConfig.empty() ? TestCommon::AssetsDir() / "config" : defaultConfig;
    settings.AssetsDir = TestCommon::AssetsDir();
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.code = LevelTool::Run(args, out, err, settings);
    run.out = out.str();
    run.err = err.str();
    return run;
}

} // namespace LevelToolTest
