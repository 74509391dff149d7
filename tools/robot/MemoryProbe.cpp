/*
 * Reads a process's current and peak resident memory by picking two lines out of the kernel's
 * status text.
 */
#include "robot/MemoryProbe.hpp"

#include <fstream>
#include <sstream>

namespace E2E {

std::optional<MemoryReading> ParseMemoryStatus(const std::string& status)
{
    std::optional<long> resident;
    std::optional<long> peak;
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        long kb = 0;
        std::string unit;
        // Lines of another shape are passed over; "VmRSS: 1234 kB" splits into the name, 1234 and
        // the unit.
        if (!(fields >> name >> kb >> unit) || unit != "kB") {
            continue;
        }
        if (name == "VmRSS:") {
            resident = kb;
        } else if (name == "VmHWM:") {
            peak = kb;
        }
    }
    if (!resident || !peak) {
        return std::nullopt;
    }
    return MemoryReading{*resident, *peak};
}

std::optional<MemoryReading> ReadMemory(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // If the process ends between opening and reading, the text lacks the lines and the parser
    // returns nullopt.
    return ParseMemoryStatus(text.str());
}

} // namespace E2E
