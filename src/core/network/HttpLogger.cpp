/*
 * Builds one log message per request or response and hands it to the log manager. The task
 * overloads wait for the response and end in the overload that takes the message itself, which
 * puts the URI in front and picks one of several data parts. Only response text that is written
 * out goes through RemoveLogBreaks. The class keeps no state of its own, so calls need no order.
 */
#include "core/network/HttpLogger.hpp"

#include "core/logging/LogManager.hpp"
#include "core/network/HttpUtils.hpp"
#include "core/utils/TextEncoding.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

/// What the log's whitespace pattern counts as whitespace: the ASCII controls and the Unicode spaces.
bool IsWhiteSpace(char32_t c)
{
    // The range 0x09 to 0x0D includes the line feed, so one that follows other whitespace counts
    // towards the run in RemoveLogBreaks.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

// Walks the text by code point while copying the original bytes, so nothing is re-encoded. "a\n b"
// gives "a b", because the line feed is dropped alone and the single space stays. "a \nb" gives
// "ab", because the space starts a run of two.
std::string HttpLogger::RemoveLogBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = Utils::ReadCodePoint(text, pos);
        // Tested before the whitespace check, so a leading line feed is not counted in the run
        // that follows it.
        if (c == U'\n') {
            continue;
        }
        if (!IsWhiteSpace(c)) {
            out.append(text.substr(start, pos - start));
            continue;
        }
        // A whitespace run, line feeds included, goes as a whole once it is two characters long.
        std::size_t end = pos;
        int runLength = 1;
        while (end < text.size()) {
            // The look-ahead moves end only when the character is whitespace; the one that stops
            // the run is read again by the outer loop.
            std::size_t next = end;
            if (!IsWhiteSpace(Utils::ReadCodePoint(text, next))) {
                break;
            }
            end = next;
            ++runLength;
        }
        if (runLength == 1) {
            out.append(text.substr(start, pos - start));
        }
        pos = end;
    }
    return out;
}

void HttpLogger::LogRequest(const HttpRequestMessage& request)
{
    const std::string uri = request.RequestUri() ? request.RequestUri()->ToString() : std::string();
    const std::string body = HttpUtils::AsyncContentAsText(&request).value_or(std::string());
    SendLog(fmt::format("{0} {1}: {2}", uri, request.Method().Method(), body));
}

void HttpLogger::LogResponse(const HttpResponseTaskPtr& task, bool shouldSuppressBody, std::int32_t maxResponseLength,
                             std::optional<std::string> overrideRequestUri)
{
    // The lambda holds copies because the task may resolve after the caller has returned.
    task->ThenResult([shouldSuppressBody, maxResponseLength, overrideRequestUri](const HttpResponseMessagePtr& response) {
        LogResponse(*response, shouldSuppressBody, maxResponseLength, overrideRequestUri);
    });
}

void HttpLogger::LogResponse(const HttpResponseTaskPtr& task,
                             std::function<bool(const HttpResponseMessagePtr&)> shouldSuppressBody,
                             std::int32_t maxResponseLength, std::optional<std::string> overrideRequestUri)
{
    task->ThenResult([shouldSuppressBody = std::move(shouldSuppressBody), maxResponseLength,
                      overrideRequestUri](const HttpResponseMessagePtr& response) {
        // Calling an empty std::function throws, so a missing predicate means the body is not
        // suppressed.
        const bool suppress = shouldSuppressBody ? shouldSuppressBody(response) : false;
        LogResponse(*response, suppress, maxResponseLength, overrideRequestUri);
    });
}

void HttpLogger::LogResponse(const HttpResponseMessage& response, bool shouldSuppressBody,
                             std::int32_t maxResponseLength, const std::optional<std::string>& overrideRequestUri)
{
    std::string prefix;
    if (overrideRequestUri) {
        prefix = *overrideRequestUri;
    } else if (response.RequestMessage() && response.RequestMessage()->RequestUri()) {
        prefix = response.RequestMessage()->RequestUri()->ToString();
    }

    std::string data;
    // The status is tested first, so an error is logged with its message even when the body is to
    // be suppressed.
    if (!response.IsSuccessStatusCode()) {
        data = "ERROR: " + HttpUtils::HttpErrorMessage(response).value_or(std::string());
    } else if (!response.Content()) {
        data = "DATA(Empty. Length=0)";
    } else if (HttpUtils::HasByteContent(&response)) {
        data = "DATA(binary)";
    } else {
        const std::string text = HttpUtils::AsyncContentAsText(&response).value_or(std::string());
        const std::size_t length = Utils::Utf16Length(text);
        // Empty text is caught before the limit. A negative limit becomes 0 before the cast, since
        // -1 as size_t would be a huge limit; with 0 any text that is not empty is suppressed. The
        // limit and the logged length both come from Utf16Length, not from the byte count.
        if (text.empty()) {
            data = "DATA(Empty. Length=0)";
        } else if (length > static_cast<std::size_t>(std::max(maxResponseLength, 0)) || shouldSuppressBody) {
            data = fmt::format("DATA(Log suppressed. Length={0})", length);
        } else {
            data = "DATA : " + RemoveLogBreaks(text);
        }
    }
    SendLog(prefix + " " + data);
}

void HttpLogger::SendLog(std::string_view message)
{
    Logging::LogManager::Instance().Log(LOG_TAG, Logging::LogLevel::Info, message);
}

} // namespace Quillhaven::QuillCore::HttpSystem
