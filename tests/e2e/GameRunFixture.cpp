/*
 * Gives each test a temporary folder and a running statistics sink, and starts the game with its
 * endpoints pointed at that sink. Run waits for the game to end, while StartGame returns its pid
 * at once; both raise the run counter that names the log file, and LastOutput reads the log of the
 * newest run. The sink's file grows over the whole test, so SinkEvents returns the events of
 * earlier runs too.
 */
#include "GameRunFixture.hpp"

#include <fstream>

namespace E2E {

GameRun::GameRun() : sink(Sink::SinkServerSettings{.port = 0, .out = work / "sink.jsonl"}) { sink.Start(); }

GameRun::~GameRun() { sink.Stop(); }

RunResult GameRun::Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment)
{
    // emplace leaves an existing entry alone, so an endpoint the caller passed wins over the
    // sink's.
    environment.emplace("FENCELINE_STATS_URL", sink.BaseUrl() + "/event");
    environment.emplace("FENCELINE_FLOGS_URL", sink.BaseUrl() + "/addlog");
    environment.emplace("LC_ALL", "en_US.UTF-8");
    return RunGame(arguments, environment, work.Path() / ("run" + std::to_string(++runs) + ".log"));
}

std::vector<nlohmann::json> GameRun::SinkEvents() const
{
    std::vector<nlohmann::json> events;
    std::ifstream in(work / "sink.jsonl");
    for (std::string line; std::getline(in, line);) {
        // A line that does not parse, such as one still being written while the game runs, becomes
        // a discarded value and is skipped.
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_object() && record.value("kind", "") == "event") {
            events.push_back(record);
        }
    }
    return events;
}

std::vector<nlohmann::json> GameRun::OfType(const std::vector<nlohmann::json>& events, const std::string& type)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& record : events) {
        // Each record must hold an object under "event"; one without a type matches no name but
        // the empty one.
        if (record["event"].value("type", "") == type) {
            found.push_back(record);
        }
    }
    return found;
}

pid_t GameRun::StartGame(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {FENCELINE_GAME};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> environment = {{"FENCELINE_STATS_URL", sink.BaseUrl() + "/event"},
                                                      {"FENCELINE_FLOGS_URL", sink.BaseUrl() + "/addlog"},
                                                      {"LC_ALL", "en_US.UTF-8"}};
    return Start(argv, environment, work / ("run" + std::to_string(++runs) + ".log"));
}

std::string GameRun::LastOutput() const { return ReadText(work / ("run" + std::to_string(runs) + ".log")); }

} // namespace E2E
