#pragma once

#include "core/network/HttpResponseMessage.hpp"

#include <cstdint>
#include <functional>
#include <limits>

namespace Quillhaven::QuillCore::HttpSystem {

struct HttpLoggerSettings {
    /// Longest response text written out whole, in UTF-16 code units.
    std::int32_t MaxResponseLength = std::numeric_limits<std::int32_t>::max();
    /// When it answers true for a response, its body is not written out.
    std::function<bool(const HttpResponseMessagePtr&)> ShouldSuppressBodyPredicate;
};

} // namespace Quillhaven::QuillCore::HttpSystem
