#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::HttpSystem {

/// The standard reason phrase of a status code ("Not Found" for 404), or empty for a code without one.
std::string_view StandardReasonPhrase(std::int32_t statusCode);

/// The code's symbolic name ("NotFound", "InternalServerError"), or its decimal number for a code
/// without a standard name.
std::string StatusCodeName(std::int32_t statusCode);

/// 200 to 299 inclusive.
constexpr bool IsSuccessStatusCode(std::int32_t statusCode)
{
    return statusCode >= 200 && statusCode <= 299;
}

} // namespace Quillhaven::QuillCore::HttpSystem
