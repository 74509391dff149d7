/*
 * Starts programs with an adjusted environment and their console output in a file, waits for their
 * end, and reads back what they leave. RunGame is the blocking path: it wraps the game in the
 * timeout program, calls Start, reaps the child and returns exit code and text. A caller that
 * needs the pid while the program runs calls Start itself and must then reap it, for which
 * WaitAtMost is meant.
 */
#include "GameProcess.hpp"

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace E2E {

namespace fs = std::filesystem;

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // The name is the text before the first '=', so "LC_ALL=C" is left out when the map holds
        // LC_ALL; otherwise the child would get two entries of one name.
        if (environment.count(entry.substr(0, entry.find('='))) == 0) {
            entries.push_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

pid_t Start(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
            const fs::path& outputFile)
{
    // The pointers lead into the strings of argv, this call's own copy, and must stay valid until
    // posix_spawn returns. The closing null ends the list.
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envStrings = EnvironmentWith(environment);
    std::vector<char*> env;
    for (std::string& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: stderr duplicates the new stdout, so both share one file offset and
    // neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult RunGame(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                  const fs::path& outputFile)
{
    // timeout sends SIGTERM after 120 seconds and SIGKILL 5 seconds later, which bounds the
    // waitpid below.
    std::vector<std::string> argv = {"/usr/bin/timeout", "--kill-after=5", "120", FENCELINE_GAME};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunResult result;
    pid_t pid = Start(argv, environment, outputFile);
    if (pid == 0) {
        result.output = "could not start the game";
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadText(outputFile);
    return result;
}

std::optional<int> WaitAtMost(pid_t pid, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie is left behind.
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

nlohmann::json ReadJson(const fs::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

std::pair<int, int> PngSize(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || std::string(reinterpret_cast<char*>(header) + 1, 3) != "PNG") {
        return {0, 0};
    }
    auto word = [&](int at) {
        // Big-endian, as PNG stores its numbers: the bytes 0, 0, 2, 28 give 2 * 256 + 28 = 540.
        // Width starts at byte 16 and height at 20, after the signature and the head of the IHDR
        // chunk.
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {word(16), word(20)};
}

std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace E2E
