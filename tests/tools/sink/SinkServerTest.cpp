/*
 * These tests feed requests straight to SinkServer::Handle, without a socket, and compare the
 * answer with the JSON line the server writes for each request. The two sample requests are shared
 * by the tests and copied before being changed. Each test works in its own temporary directory, so
 * output files never mix. Only the port test calls Start.
 */
#include "SinkServer.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Sink::SinkRequest;
using Sink::SinkServer;

// A line that is not valid JSON makes parse throw and fails the test, so reading the file back is
// itself a check of the format.
std::vector<nlohmann::json> Lines(const std::filesystem::path& file)
{
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// The "charset" header must stay last: a test removes it with pop_back.
const SinkRequest event{"POST", "/event", "", {{"Content-Type", "text/plain; charset=utf-8"}, {"charset", "utf-8"}},
                        R"([{"type":"t","project":"p","v":"2"}])"};
const SinkRequest log{"POST", "/addlog", "project=p&type=exception&v=2", {{"Content-Type", "text/plain; charset=utf-8"}},
                      "text"};

TEST(SinkServerTest, AnswersAsTheServicesDoAndWritesOneLineEach)
{
    TestCommon::TempDir dir;
    std::vector<std::string> printed;
    SinkServer sink({.out = dir / "out.jsonl", .printLine = [&](const std::string& line) { printed.push_back(line); }});
    // The port is already known after construction, before Start is called.
    EXPECT_GT(sink.Port(), 0);

    EXPECT_EQ(sink.Handle(event).status, 200);
    auto logAnswer = sink.Handle(log);
    EXPECT_EQ(logAnswer.status, 200);
    EXPECT_EQ(logAnswer.body, "success");
    SinkRequest bad = event;
    bad.headers.pop_back();
    auto badAnswer = sink.Handle(bad);
    EXPECT_EQ(badAnswer.status, 400);
    EXPECT_EQ(badAnswer.body.find("success"), std::string::npos);
    SinkRequest elsewhere = event;
    elsewhere.path = "/other";
    EXPECT_EQ(sink.Handle(elsewhere).status, 404);

    auto lines = Lines(dir / "out.jsonl");
    // An ASSERT, because the indexing below needs all four lines; refused requests are logged as
    // well.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["seq"], 1);
    EXPECT_EQ(lines[0]["kind"], "event");
    EXPECT_EQ(lines[0]["event"]["type"], "t");
    EXPECT_EQ(lines[0]["valid"], true);
    EXPECT_EQ(lines[1]["kind"], "log-v2");
    EXPECT_EQ(lines[1]["fields"]["log"], "text");
    EXPECT_EQ(lines[2]["valid"], false);
    EXPECT_EQ(lines[2]["problems"][0], "no \"charset\" header");
    EXPECT_EQ(lines[3]["status"], 404);
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[0], "#1 POST /event event t -> 200");
    EXPECT_EQ(printed[2], "#3 POST /event event t -> 400 | no \"charset\" header");
}

TEST(SinkServerTest, FailEveryAnswersEveryNthRequestWith500)
{
    TestCommon::TempDir dir;
    SinkServer sink({.out = dir / "out.jsonl", .failEvery = 3});
    std::vector<int> statuses;
    for (int i = 0; i < 7; ++i) {
        statuses.push_back(sink.Handle(i % 2 == 0 ? event : log).status);
    }
    // Requests are counted from 1 whatever their kind or outcome, so with failEvery 3 the third
    // and sixth fail (i = 2 and i = 5).
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 500, 200, 200, 500, 200}));
    auto lines = Lines(dir / "out.jsonl");
    EXPECT_EQ(lines[2]["injectedFailure"], true);
    EXPECT_EQ(lines[3]["injectedFailure"], false);
    EXPECT_EQ(sink.RequestCount(), 7u);
}

TEST(SinkServerTest, LinesAppendAndStayValidJsonForAnyBody)
{
    TestCommon::TempDir dir;
    {
        // The inner scope destroys the first server before the second one opens the same file.
        SinkServer first({.out = dir / "out.jsonl"});
        first.Handle(event);
    }
    SinkServer second({.out = dir / "out.jsonl"});
    SinkRequest binary = log;
    // The explicit length 3 keeps the zero byte, where a plain C string would end.
    binary.body = std::string("\xFF\xFE\x00", 3);
    second.Handle(binary);
    auto lines = Lines(dir / "out.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["valid"], false);
}

TEST(SinkServerTest, UnusableSettingsAreRefused)
{
    TestCommon::TempDir dir;
    EXPECT_THROW(SinkServer({.out = dir / "missing-dir" / "out.jsonl"}), std::runtime_error);
    // The first server holds its port while the second asks for the same one.
    SinkServer taken({});
    taken.Start();
    EXPECT_THROW(SinkServer({.port = taken.Port()}), std::runtime_error);
}

} // namespace
