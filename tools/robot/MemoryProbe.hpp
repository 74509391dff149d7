#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace E2E {

/// A process's resident memory as the kernel counts it, in KiB.
struct MemoryReading {
    long residentKb = 0;  ///< VmRSS: resident now
    long peakKb = 0;      ///< VmHWM: the most it has been resident
};

/// The reading of the process `pid` from /proc; nullopt when the process is gone.
std::optional<MemoryReading> ReadMemory(pid_t pid);

/// The reading of a /proc/<pid>/status text; nullopt when it lacks either line.
std::optional<MemoryReading> ParseMemoryStatus(const std::string& status);

} // namespace E2E
