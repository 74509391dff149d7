// HTTP responses: a loopback server answers a request of the engine's web facility with the input's bytes,
// exactly as given, and the connection turns what curl made of them into our response model.
//
// Properties: every answer, well formed or not, settles the request with a response (status 0 when no
// answer could be read) within the request timeout, and nothing escapes the frame's poll; the headers hold
// only HTTP tokens as names; a content type written out and read again is the same content type, with
// its parameters in order; a body reads as valid UTF-8 text or raises the documented invalid-charset
// error; the error and byte-content helpers take any response.

#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/RawHttpServer.hpp"
#include "common/WebPump.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/network/HttpUtils.hpp"
#include "core/network/MediaTypeHeaderValue.hpp"
#include "core/tasks/QuillTaskStatus.hpp"
#include "core/utils/TextEncoding.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Quillhaven::QuillCore;
using HttpSystem::HttpResponseMessage;
using HttpSystem::MediaTypeHeaderValue;

struct World {
    Fuzz::ConsoleRecorder console;
    Fuzz::RawHttpServer server;
    Engine::Web::WebRequestSystem web;
    HttpSystem::EngineHttpConnection connection{web, HttpSystem::HttpSettings(Utils::TimeSpan::FromSeconds(2))};
};

World& TheWorld()
{
    static World world;
    return world;
}

void CheckContentType(const std::string& value)
{
    std::optional<MediaTypeHeaderValue> type = MediaTypeHeaderValue::TryParse(value);
    if (!type) {
        return;
    }
    std::string written = type->ToString();
    std::optional<MediaTypeHeaderValue> again = MediaTypeHeaderValue::TryParse(written);
    FUZZ_CHECK(again && *again == *type, "content type read back differs: " + value + " -> " + written);
}

void CheckResponse(const HttpResponseMessage& response)
{
    for (const auto& header : response.Headers()) {
        FUZZ_CHECK(HttpSystem::IsHttpToken(header.Name), "a header name that is not a token: " + header.Name);
        if (HttpSystem::HeaderNameEquals(header.Name, "Content-Type")) {
            for (const auto& value : header.Values) {
                CheckContentType(value);
            }
        }
    }
    HttpSystem::HttpUtils::HttpErrorMessage(response);
    HttpSystem::HttpUtils::HasByteContent(&response);
    const auto& content = response.Content();
    if (!content) {
        return;
    }
    for (const auto& header : content->Headers()) {
        FUZZ_CHECK(HttpSystem::IsHttpToken(header.Name), "a body header name that is not a token: " + header.Name);
    }
    if (auto type = content->Headers().ContentType()) {
        CheckContentType(type->ToString());
    }
    try {
        std::string text = content->ReadAsString();
        FUZZ_CHECK(Utils::IsValidUtf8(text), "a body read as text is not valid UTF-8");
    } catch (const InvalidOperationException&) {
        FUZZ_CHECK(content->Headers().ContentType() && content->Headers().ContentType()->CharSet(),
                   "a body without charset was refused as text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = TheWorld();
    world.console.Clear();
    world.server.Answer(std::string_view(reinterpret_cast<const char*>(data), size));
    auto request = std::make_shared<HttpSystem::HttpRequestMessage>(HttpSystem::HttpMethod::Get(),
                                                                    world.server.Url("/answer"));
    auto task = world.connection.RegisterRequest(request);
    bool settled = Fuzz::PumpUntil(world.web, [&] { return task->Status() != QuillTasks::QuillTaskStatus::Pending; });
    FUZZ_CHECK(settled, "the request was still pending after its timeout");
    FUZZ_CHECK(task->Status() == QuillTasks::QuillTaskStatus::Resolved, "an answered request was not resolved");
    const auto& response = task->Result();
    FUZZ_CHECK(response != nullptr, "a resolved request holds no response");
    FUZZ_CHECK(response->RequestMessage() == request, "the response does not name its request");
    CheckResponse(*response);
    return 0;
}
