/*
 * Runs an HTTP server on the loopback address that records the requests it handles and answers
 * them by the verdict of CheckRequest. The constructor opens the output file, registers one
 * handler for five HTTP methods and binds the port, after which either Run or Start does the
 * accepting. The handler copies the library's request into a SinkRequest and passes it to Handle,
 * which numbers, judges, writes and prints it under one mutex. Stop ends the accept loop and joins
 * the thread if Start made one.
 */
#include "SinkServer.hpp"

#include "GuardedHttpServer.hpp"

#include <chrono>
#include <stdexcept>

namespace Sink {

namespace {

constexpr const char* Host = "127.0.0.1";

// A missing member gives, for example: #7 POST /x/event event login -> 400 | member "v" is
// missing.
std::string Summary(std::uint64_t seq, const SinkRequest& request, const WireCheck& check, int status, bool injected)
{
    std::string line = "#" + std::to_string(seq) + " " + request.method + " " + request.path + " " + KindName(check.kind);
    if (!check.label.empty()) {
        line += " " + check.label;
    }
    line += " -> " + std::to_string(status);
    if (injected) {
        line += " (injected failure)";
    }
    for (const std::string& problem : check.problems) {
        line += " | " + problem;
    }
    return line;
}

} // namespace

SinkServer::SinkServer(SinkServerSettings settings)
    : _settings(std::move(settings)), _server(std::make_unique<GuardedHttpServer>(_settings.limits))
{
    if (_settings.out) {
        _out.open(*_settings.out, std::ios::app | std::ios::binary);
        if (!_out) {
            throw std::runtime_error("cannot open " + _settings.out->string() + " for appending");
        }
    }
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        SinkRequest request;
        request.method = req.method;
        request.path = req.path;
        // The query is kept raw and in its sent order, because ParseFields decodes it later and
        // CheckTrailingFields depends on the order.
        if (auto q = req.target.find('?'); q != std::string::npos) {
            request.query = req.target.substr(q + 1);
        }
        for (const auto& [name, value] : req.headers) {
            request.headers.emplace_back(name, value);
        }
        request.body = req.body;
        Answer answer = Handle(request);
        res.status = answer.status;
        res.set_content(answer.body, "text/plain; charset=utf-8");
    };
    // Port reuse would let a second sink share the port and take part of the traffic unnoticed; only a
    // restart over connections still in TIME_WAIT is allowed.
    _server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // The pattern matches any path and covers methods other than POST too, so a misdirected
    // request still reaches Handle and is recorded there with its problem.
    _server->Get(".*", handler);
    _server->Post(".*", handler);
    _server->Put(".*", handler);
    _server->Delete(".*", handler);
    _server->Patch(".*", handler);

    if (_settings.port == 0) {
        _port = _server->bind_to_any_port(Host);
    } else {
        _port = _server->bind_to_port(Host, _settings.port) ? _settings.port : -1;
    }
    if (_port > 0) {
        _server->WidenBacklog();
    }
    if (_port <= 0) {
        throw std::runtime_error(_settings.port == 0
                                     ? std::string("cannot bind a port on ") + Host
                                     : "cannot listen on " + std::string(Host) + ":" + std::to_string(_settings.port)
                                           + " (is another sink running?)");
    }
}

// The serving thread uses the mutex, the file and the counter, so it has to end before the members
// go. A caller of Run must likewise let it return first.
SinkServer::~SinkServer()
{
    Stop();
}

std::string SinkServer::BaseUrl() const
{
    return std::string("http://") + Host + ":" + std::to_string(_port);
}

void SinkServer::Run()
{
    _server->listen_after_bind();
}

void SinkServer::Start()
{
    // The thread stays joinable until Stop joins it, even if its loop has ended; assigning over a
    // joinable thread would terminate the process.
    if (_thread.joinable()) {
        throw std::logic_error("the sink is already serving");
    }
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Stop only reaches a server that is already in its accept loop, so wait until it is there.
    for (int i = 0; i < 5000 && !_server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!_server->is_running()) {
        throw std::runtime_error("the sink did not start serving");
    }
}

void SinkServer::Stop()
{
    _server->stop();
    if (_thread.joinable()) {
        _thread.join();
    }
}

std::uint64_t SinkServer::RequestCount() const
{
    std::lock_guard lock(_mutex);
    return _count;
}

SinkServer::Answer SinkServer::Handle(const SinkRequest& request)
{
    WireCheck check = CheckRequest(request);

    // Held to the end, so that numbers, file lines and printed lines share one order. The mutex is
    // not recursive: printLine must not call Handle or RequestCount.
    std::lock_guard lock(_mutex);
    std::uint64_t seq = ++_count;
    // With failEvery 3, requests 3, 6 and 9 fail; the first test also keeps a zero out of the
    // modulo.
    bool injected = _settings.failEvery > 0 && seq % static_cast<std::uint64_t>(_settings.failEvery) == 0;

    Answer answer;
    // The order decides the status: an injected failure overrides any verdict, and Unknown comes
    // before the problem test because CheckRequest adds a problem for an unknown path, which would
    // otherwise turn its 404 into a 400.
    if (injected) {
        answer = {500, "Internal Server Error"};
    } else if (check.kind == RequestKind::Unknown) {
        answer = {404, "not found"};
    } else if (!check.problems.empty()) {
        answer = {400, "malformed request: " + check.problems.front()};
    } else if (check.kind == RequestKind::Event) {
        answer = {200, ""};
    } else {
        answer = {200, "success"};
    }

    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["seq"] = seq;
    record["kind"] = KindName(check.kind);
    record["method"] = request.method;
    record["path"] = request.path;
    record["query"] = request.query;
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (const auto& [name, value] : request.headers) {
        if (name == "Content-Type" || name == "charset" || name == "Content-Length") {
            headers[name] = value;
        }
    }
    record["headers"] = headers;
    record["body"] = request.body;
    if (check.kind == RequestKind::Event) {
        record["event"] = check.details;
    } else if (check.kind != RequestKind::Unknown) {
        record["fields"] = check.details;
    }
    record["valid"] = check.problems.empty();
    record["problems"] = check.problems;
    record["status"] = answer.status;
    record["injectedFailure"] = injected;

    // The dump without indentation escapes line breaks inside strings, so one request stays one
    // line.
    if (_out.is_open()) {
        // Bodies are not trusted to be UTF-8; the line itself always is.
        _out << record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        _out.flush();
    }
    if (_settings.printLine) {
        _settings.printLine(Summary(seq, request, check, answer.status, injected));
    }
    return answer;
}

} // namespace Sink
