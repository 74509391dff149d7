#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Starts the game and ends it with SIGKILL at a chosen moment: some time after the start, or at a file event
// in its data dir or its dump folder (a save begun, a save done, a dump written), so that kills land on the
// moments that matter however fast the machine runs the game.

namespace E2E {

struct KillMoment {
    enum class Kind {
        AfterStart,  ///< `delay` after the process was started
        SaveBegun,   ///< the `count`-th temporary preferences file created in the data dir, then `delay`
        SaveDone,    ///< the `count`-th preferences file renamed into place, then `delay`
        DumpDone,    ///< the `count`-th dump renamed into place in the dump folder, then `delay`
    };
    Kind kind = Kind::AfterStart;
    int count = 1;
    std::chrono::microseconds delay{0};

    std::string Describe() const;
};

struct KillOutcome {
    bool killed = false;    ///< SIGKILL ended it (else it ended before the moment came)
    bool timedOut = false;  ///< it outlived the limit and was killed for that
    int status = 0;         ///< the wait status
};

/// Runs argv (argv[0] the program) with the environment laid over this process's, output in `outputFile`, and
/// kills it at the moment; a run that outlives `limit` is killed too and reported so.
KillOutcome RunAndKill(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                       const std::filesystem::path& outputFile, const std::filesystem::path& dataDir,
                       const std::filesystem::path& dumpFolder, const KillMoment& moment,
                       std::chrono::seconds limit);

} // namespace E2E
