// The sink's request checker: the input is read as an HTTP request ("METHOD TARGET ..." line, header lines,
// an empty line, the body; line ends CR LF or LF) and handled as the sink handles what its server receives,
// the JSON line written to an output file included.
//
// Properties: nothing escapes the check or the writing of its line; the answer follows the verdict (404 for
// a path that is no service, 400 with the first problem for a request that breaks the wire format, 200 for
// one that keeps it); a request the checker passes holds the parts its kind needs.

#include "SinkServer.hpp"
#include "common/FuzzCheck.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

std::string_view NextLine(std::string_view& text)
{
    std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string Trim(std::string_view text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

Sink::SinkRequest RequestOf(std::string_view text)
{
    Sink::SinkRequest request;
    std::string_view first = NextLine(text);
    std::size_t space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    std::string_view target = space == std::string_view::npos ? std::string_view() : first.substr(space + 1);
    target = target.substr(0, target.find(' '));
    std::size_t mark = target.find('?');
    request.path = std::string(target.substr(0, mark));
    request.query = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
    while (!text.empty()) {
        std::string_view line = NextLine(text);
        if (line.empty()) {
            break;
        }
        std::size_t colon = line.find(':');
        request.headers.emplace_back(Trim(line.substr(0, colon)),
                                     colon == std::string_view::npos ? std::string() : Trim(line.substr(colon + 1)));
    }
    request.body = std::string(text);
    return request;
}

Sink::SinkServer& Server()
{
    static Sink::SinkServer server(Sink::SinkServerSettings{.out = std::filesystem::path("/dev/null")});
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sink::SinkRequest request = RequestOf(std::string_view(reinterpret_cast<const char*>(data), size));
    Sink::WireCheck check = Sink::CheckRequest(request);
    Sink::SinkServer::Answer answer = Server().Handle(request);
    if (check.kind == Sink::RequestKind::Unknown) {
        FUZZ_CHECK(answer.status == 404 && !check.problems.empty(), "a path that is no service was not refused");
        return 0;
    }
    if (!check.problems.empty()) {
        FUZZ_CHECK(answer.status == 400 && answer.body.find(check.problems.front()) != std::string::npos,
                   "a malformed request was not answered with its first problem");
        return 0;
    }
    FUZZ_CHECK(answer.status == 200, "a good request was not answered 200");
    FUZZ_CHECK(request.method == "POST", "a request that is not a POST passed");
    if (check.kind == Sink::RequestKind::Event) {
        FUZZ_CHECK(check.details.is_object() && check.details.contains("type"), "a passed event has no type");
    } else {
        FUZZ_CHECK(check.details.contains("project") && check.details.contains("log"), "a passed log lacks its parts");
        FUZZ_CHECK(!check.label.empty(), "a passed log has no type");
    }
    return 0;
}
