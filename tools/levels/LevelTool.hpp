#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace LevelTool {

struct ToolSettings {
    std::filesystem::path DefaultConfigDir;  ///< the shipped configuration texts
    std::filesystem::path AssetsDir;         ///< the shipped assets (pictures and templates for check and render)
};

/// `fenceline-levels` without its process: parses the arguments (program name excluded), runs the command,
/// writes results to `out` and problems to `err`. Returns the exit code: 0 success, 1 the check found
/// problems or a level cannot be won, 2 bad input (unknown command, bad argument, unreadable configuration),
/// 3 an internal error.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const ToolSettings& settings);

std::string Usage();

} // namespace LevelTool
