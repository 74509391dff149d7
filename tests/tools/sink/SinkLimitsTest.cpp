#include "SinkServer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// What one client can take of the sink: a request too large or too slow is cut off with its connection, so
// that neither memory nor the serving workers can be held by a few clients.

namespace {

using Clock = std::chrono::steady_clock;
using Sink::SinkServer;

const std::string GoodEvent = R"([{"type":"t","project":"p","v":"2"}])";

std::string EventHead(const std::string& framing)
{
    return "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain; charset=utf-8\r\ncharset: utf-8\r\n" +
           framing + "\r\n";
}

std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

/// A TCP client that writes whatever it is given, for requests no HTTP library would send.
class RawClient {
public:
    explicit RawClient(int port) : _socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { ::close(_socket); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    /// Writes all of it within a second; false once the server has closed or stopped reading.
    bool Send(std::string_view bytes)
    {
        const auto until = Clock::now() + std::chrono::seconds(1);
        while (!bytes.empty() && Clock::now() < until) {
            pollfd entry{_socket, POLLOUT, 0};
            if (::poll(&entry, 1, 50) <= 0) {
                continue;
            }
            const ssize_t sent = ::send(_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return bytes.empty();
    }

    /// What the server sends until it closes the connection or `wait` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds wait)
    {
        std::string received;
        const auto until = Clock::now() + wait;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd entry{_socket, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left, 0))) <= 0) {
                if (left <= 0) {
                    break;
                }
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::recv(_socket, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closedByServer = true;
                break;
            }
            received.append(chunk, static_cast<std::size_t>(got));
        }
        return received;
    }

    bool connected = false;
    bool closedByServer = false;

private:
    int _socket;
};

/// Clients sending their requests one byte at a time, from a thread of their own, until stopped.
class Tricklers {
public:
    Tricklers(int port, int count, std::chrono::milliseconds pause)
    {
        const std::string request = EventHead("Content-Length: " + std::to_string(GoodEvent.size()) + "\r\n") + GoodEvent;
        for (int i = 0; i < count; ++i) {
            _clients.push_back(std::make_unique<RawClient>(port));
        }
        _thread = std::thread([this, request, pause] {
            for (std::size_t at = 0; at < request.size() && !_stop; ++at) {
                for (auto& client : _clients) {
                    client->Send(std::string_view(&request[at], 1));
                }
                std::this_thread::sleep_for(pause);
            }
        });
    }
    ~Tricklers()
    {
        _stop = true;
        _thread.join();
    }

    /// How many of them the server has closed by now.
    int ClosedByServer()
    {
        int closed = 0;
        for (auto& client : _clients) {
            client->ReadUntilClosed(std::chrono::milliseconds(1));
            closed += client->closedByServer ? 1 : 0;
        }
        return closed;
    }

private:
    std::vector<std::unique_ptr<RawClient>> _clients;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

class SinkLimitsTest : public ::testing::Test {
protected:
    void Start(Sink::ConnectionLimits limits)
    {
        sink = std::make_unique<SinkServer>(Sink::SinkServerSettings{.limits = limits});
        sink->Start();
    }

    /// Sends a good event on a connection of its own; the status line of the answer, empty when none came in
    /// time.
    std::string GoodRequest(std::chrono::milliseconds wait)
    {
        RawClient client(sink->Port());
        client.Send(EventHead("Content-Length: " + std::to_string(GoodEvent.size()) + "\r\nConnection: close\r\n") +
                    GoodEvent);
        const std::string answer = client.ReadUntilClosed(wait);
        return answer.substr(0, answer.find("\r\n"));
    }

    static Sink::ConnectionLimits Quick()
    {
        return {.maxBodyBytes = 64 * 1024, .requestReadTime = std::chrono::milliseconds(800),
                .idleTime = std::chrono::milliseconds(800)};
    }

    std::unique_ptr<SinkServer> sink;
};

TEST_F(SinkLimitsTest, ClientsTricklingTheirRequestsDoNotKeepOthersOut)
{
    Start(Quick());
    Tricklers slow(sink->Port(), 24, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto asked = Clock::now();
    EXPECT_EQ(GoodRequest(std::chrono::seconds(3)), "HTTP/1.1 200 OK");
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
}

TEST_F(SinkLimitsTest, ABurstOfConnectionsIsAcceptedWithoutRetries)
{
    Start(Quick());
    // A connection the server's queue has no room for is retried by the client's kernel a second later.
    const auto started = Clock::now();
    std::vector<std::unique_ptr<RawClient>> burst;
    for (int i = 0; i < 64; ++i) {
        burst.push_back(std::make_unique<RawClient>(sink->Port()));
        ASSERT_TRUE(burst.back()->connected);
    }
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(900));
}

TEST_F(SinkLimitsTest, ARequestSlowerThanItsReadTimeLosesItsConnection)
{
    // Fewer workers than slow clients: the others get their turn once the slow ones are cut off.
    Sink::ConnectionLimits limits = Quick();
    limits.workers = 2;
    Start(limits);
    Tricklers slow(sink->Port(), 4, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_EQ(GoodRequest(std::chrono::seconds(5)), "HTTP/1.1 200 OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(slow.ClosedByServer(), 4);
}

TEST_F(SinkLimitsTest, AnIdleConnectionIsClosed)
{
    Start(Quick());
    RawClient idle(sink->Port());
    idle.ReadUntilClosed(std::chrono::seconds(3));
    EXPECT_TRUE(idle.closedByServer);
}

TEST_F(SinkLimitsTest, AnAnnouncedBodyOverTheLimitIsRefusedBeforeItIsSent)
{
    Start(Quick());
    RawClient client(sink->Port());
    ASSERT_TRUE(client.Send(EventHead("Content-Length: 3000000000\r\n") + "[{"));
    const std::string answer = client.ReadUntilClosed(std::chrono::seconds(2));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << answer;
    EXPECT_NE(answer.find("request body over 65536 bytes"), std::string::npos) << answer;
    EXPECT_TRUE(client.closedByServer);
    EXPECT_EQ(sink->RequestCount(), 0u);
}

struct FloodCase {
    const char* name;
    std::string head;
    std::string filler;
};

void PrintTo(const FloodCase& flood, std::ostream* out)
{
    *out << flood.name;
}

class SinkFloodTest : public SinkLimitsTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(SinkFloodTest, IsCutOffWithoutBeingHeld)
{
    Start(Quick());
    const std::int64_t before = ResidentBytes();
    RawClient client(sink->Port());
    client.Send(GetParam().head);
    std::size_t sent = 0;
    const std::size_t most = 256u * 1024 * 1024;
    while (sent < most && client.Send(GetParam().filler)) {
        sent += GetParam().filler.size();
    }
    const std::string answer = client.ReadUntilClosed(std::chrono::seconds(2));

    EXPECT_LT(sent, most) << "the sink read everything it was sent";
    EXPECT_LT(ResidentBytes() - before, 32ll * 1024 * 1024);
    EXPECT_TRUE(client.closedByServer);
    EXPECT_EQ(sink->RequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SinkFloodTest,
    ::testing::Values(
        FloodCase{"EndlessChunkedBody", EventHead("Transfer-Encoding: chunked\r\n"),
                  "4000\r\n" + std::string(0x4000, 'x') + "\r\n"},
        FloodCase{"EndlessHeaders", "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Filler: " + std::string(2000, 'h') + "\r\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SinkLimitsTest, ADeeplyNestedEventIsAnsweredAsMalformed)
{
    // Each level costs a stack frame or so where JSON is copied or written recursively: a hundred thousand
    // of them come close to a thread's 8 MiB of stack, a million go far past it.
    Start({.maxBodyBytes = 4 * 1024 * 1024});
    const std::string deep = R"([{"type":"t","project":"p","v":"2","x/s":)" + std::string(1000000, '[') +
                             std::string(1000000, ']') + "}]";
    RawClient client(sink->Port());
    client.Send(EventHead("Content-Length: " + std::to_string(deep.size()) + "\r\nConnection: close\r\n") + deep);
    const std::string answer = client.ReadUntilClosed(std::chrono::seconds(3));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("nests deeper than 64 levels"), std::string::npos) << answer.substr(0, 200);
    EXPECT_EQ(GoodRequest(std::chrono::seconds(2)), "HTTP/1.1 200 OK") << "the sink is still serving";
}

} // namespace
