#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace TestCommon {

struct ChildSettings {
    int seconds = 10;        ///< the child is killed when it runs longer
    bool asNobody = false;   ///< when the tests run as root, the child drops to the "nobody" user first
    /// Address space the child may take (0: no limit), so that a reader gone wrong fails early instead of
    /// filling the machine. Not applied under AddressSanitizer, whose shadow memory needs a vast space.
    std::size_t maxMemoryBytes = std::size_t{2} << 30;
};

struct ChildOutcome {
    bool finished = false;  ///< the body returned within the time
    std::string output;     ///< what the body returned
    std::string failure;    ///< why it did not finish (hung, crashed, threw)
};

/// Runs `body` in a forked process, so that a test of something that may hang fails instead of hanging and
/// one that needs permissions to matter works as root too. Only the returned text comes back.
ChildOutcome RunInChild(const std::function<std::string()>& body, ChildSettings settings = {});

/// Whether permission bits stop this process (they do not stop root).
bool PermissionsApply();

} // namespace TestCommon
