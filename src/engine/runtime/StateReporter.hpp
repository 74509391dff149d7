#pragma once

#include <nlohmann/json.hpp>

namespace Engine {

/// A component that adds its own section to a state dump (QA runs, end-to-end tests): the dump writer asks
/// every live component of the scene that implements this. Keep it cheap: it runs only when a dump is taken.
class StateReporter {
public:
    virtual ~StateReporter() = default;
    virtual void ReportState(nlohmann::ordered_json& dump) const = 0;
};

} // namespace Engine
