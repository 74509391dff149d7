#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

// The fenceline program run as players and tools start it, and what its runs leave behind.

namespace E2E {

struct RunResult {
    int exitCode = -1;
    std::string output;  ///< stdout and stderr together
};

/// Runs the built game with the arguments and extra environment (which replaces inherited variables of the same
/// name), its output going to `outputFile`; a run that outlives two minutes is killed.
RunResult RunGame(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                  const std::filesystem::path& outputFile);

/// The environment of this process with `environment` laid over it, as "NAME=value" entries.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& environment);

/// Starts the program (argv[0]) with its stdout and stderr in `outputFile`; 0 when it cannot be started.
pid_t Start(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
            const std::filesystem::path& outputFile);

std::string ReadText(const std::filesystem::path& file);

/// The wait status of the process once it ended, waiting at most `limit`; nullopt when it was still running,
/// and then it is killed so that the test goes on.
std::optional<int> WaitAtMost(pid_t pid, std::chrono::seconds limit);

/// The JSON of a file; a discarded value when it is missing or no JSON.
nlohmann::json ReadJson(const std::filesystem::path& file);

void WriteText(const std::filesystem::path& file, const std::string& text);

/// Width and height from a PNG file's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::filesystem::path& file);

/// The console lines of a run that begin with the prefix ("[Error] ", say).
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix);

} // namespace E2E
