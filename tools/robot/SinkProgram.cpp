/*
 * Runs the sink as a child process and learns its address from what it prints: the constructor
 * polls the console file until the start line is complete, and returns only then. Stop ends the
 * child and gives up the handle, which is also how the destructor knows whether anything is left
 * to stop.
 */
#include "robot/SinkProgram.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace E2E {

namespace {

constexpr std::string_view kListening = "fenceline-sink listening on ";

/// The address of the sink's start line once the whole line is written; empty before.
std::string ListeningAddress(const std::filesystem::path& console)
{
    std::ifstream in(console);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string said = text.str();
    const std::size_t start = said.find(kListening);
    // A start line without its newline counts as not there yet, because the port could still be
    // cut short. A missing start is passed on as a missing end.
    const std::size_t end = start == std::string::npos ? start : said.find('\n', start);
    if (end == std::string::npos) {
        return {};
    }
    return said.substr(start + kListening.size(), end - start - kListening.size());
}

} // namespace

SinkProgram::SinkProgram(const std::filesystem::path& program, const std::filesystem::path& folder)
    : _records(folder / "sink.jsonl"), _console(folder / "sink.log")
{
    // Records left in the folder by an earlier run must not be taken for this one's.
    std::filesystem::remove(_records);
    // Port 0 leaves the choice of port open, hence the address has to be read back from the
    // console.
    _process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program.string(), "--port", "0", "--out", _records.string()},
        std::map<std::string, std::string>{}, _console);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((_baseUrl = ListeningAddress(_console)).empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::ifstream in(_console);
            std::ostringstream said;
            said << in.rdbuf();
            throw std::runtime_error("the statistics sink " + program.string() + " did not start: " + said.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SinkProgram::~SinkProgram()
{
    if (_process) {
        Stop();
    }
}

ProcessEnd SinkProgram::Stop()
{
    if (!_process) {
        throw std::logic_error("the sink was already stopped");
    }
    _process->Signal(SIGTERM);
    ProcessEnd end = _process->Wait(std::chrono::seconds(15));
    // The empty handle marks the sink as stopped: the destructor then does nothing, and a second
    // Stop throws.
    _process.reset();
    return end;
}

} // namespace E2E
