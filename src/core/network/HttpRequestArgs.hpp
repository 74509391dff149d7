#pragma once

#include "core/network/HttpUtils.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Quillhaven::QuillCore::HttpSystem {

/// What a caller of the frame-driven HTTP manager asks for.
struct HttpRequestArgs {
    enum class HttpMethod : std::int32_t { Get = 0, Post = 1 };

    /// Target address; when missing the transport's default address is used.
    std::optional<std::string> URI;
    HttpMethod Method = HttpMethod::Get;
    /// Query arguments, or the form fields of a POST without Data.
    StringMap Args;
    /// Sent as the "Cookie" header.
    std::optional<std::string> Cookie;
    /// Raw POST body.
    std::optional<std::string> Data;
    /// Content type of Data; "application/x-www-form-urlencoded" when missing.
    std::optional<std::string> ContentType;
    std::optional<StringMap> Headers;
    // Carried for callers; the transport does not read them.
    bool forceArgsToUrlQuery = false;
    bool SuppressLoggingResponseBody = false;

    void SetHeader(const std::string& key, const std::string& value)
    {
        if (!Headers) {
            Headers.emplace();
        }
        (*Headers)[key] = value;
    }
    void RemoveHeader(const std::string& key)
    {
        if (Headers) {
            Headers->erase(key);
        }
    }
};

} // namespace Quillhaven::QuillCore::HttpSystem
