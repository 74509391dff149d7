#pragma once

#include "GameProcess.hpp"
#include "SinkServer.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace E2E {

/// The game as players and tools start it: the real program, the shipped assets, a fresh data dir, and the
/// local statistics sink in place of the statistics service.
class GameRun : public testing::Test {
protected:
    GameRun();
    ~GameRun() override;

    /// Runs the game pointed at the sink (unless the environment names other endpoints), in English.
    RunResult Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {});

    /// Starts the game itself (no time limit around it, so that signals reach it); 0 when it cannot start.
    pid_t StartGame(const std::vector<std::string>& arguments);
    std::string LastOutput() const;

    /// The events the sink received so far, in arrival order.
    std::vector<nlohmann::json> SinkEvents() const;
    static std::vector<nlohmann::json> OfType(const std::vector<nlohmann::json>& events, const std::string& type);

    TestCommon::TempDir work{"fenceline-e2e"};
    std::filesystem::path data = work.Path() / "data";
    Sink::SinkServer sink;
    int runs = 0;
};

} // namespace E2E
