/*
 * Runs the built sink program as a child process and checks what its user sees: printed lines,
 * exit codes, HTTP answers and the output file. Each test reads the expected output first and then
 * waits for the process to end.
 */
#include "common/TempDir.hpp"
#include "tools/sink/SinkProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using SinkTest::SinkProcess;

TEST(SinkProgramTest, HelpAndBadFlags)
{
    SinkProcess help({"--help"});
    EXPECT_EQ(help.ReadLine(), "Usage: fenceline-sink [--port N] [--out FILE] [--fail-every N] [--settings FILE]");
    EXPECT_EQ(help.Wait(), 0);

    // Exit codes tell the cases apart: 0 for help, 2 for bad arguments, 1 for a settings file that
    // cannot be read.
    SinkProcess bad({"--fail-every", "none"});
    EXPECT_EQ(bad.ReadLine(), "fenceline-sink: --fail-every needs a whole number from 1 to 1000000000, got \"none\"");
    EXPECT_EQ(bad.Wait(), 2);

    SinkProcess noSettings({"--settings", "/nonexistent/BuildSettings.json"});
    EXPECT_NE(noSettings.ReadLine().find("cannot be read"), std::string::npos);
    EXPECT_EQ(noSettings.Wait(), 1);
}

TEST(SinkProgramTest, ServesRecordsAndStopsOnSigterm)
{
    TestCommon::TempDir dir;
    // With --fail-every 2 the first request is answered 200 and the second 500.
    SinkProcess sink({"--port", "0", "--out", (dir / "lines.jsonl").string(), "--fail-every", "2"});
    int port = sink.ListeningPort();

    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers{{"charset", "utf-8"}};
    auto first = client.Post("/event", headers, R"([{"type":"t","project":"p","v":"2"}])", "text/plain; charset=utf-8");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    auto second = client.Post("/addlog?project=p&type=exception&v=2", "text", "text/plain; charset=utf-8");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 500);
    EXPECT_EQ(sink.ReadLine(), "#1 POST /event event t -> 200");
    EXPECT_EQ(sink.ReadLine(), "#2 POST /addlog log-v2 exception -> 500 (injected failure)");

    sink.Signal(SIGTERM);
    EXPECT_EQ(sink.ReadLine(), "fenceline-sink stopped after 2 requests");
    // Wait gives -1 for a process ended by a signal, so 0 shows that the sink handled SIGTERM and
    // exited by itself.
    EXPECT_EQ(sink.Wait(), 0);

    // Read only after the process has ended, so no line can still be half written.
    std::ifstream in(dir / "lines.jsonl");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"]["type"], "t");
    EXPECT_EQ(lines[1]["injectedFailure"], true);
}

} // namespace
