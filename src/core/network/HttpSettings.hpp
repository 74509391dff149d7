#pragma once

#include "core/utils/TimeSpan.hpp"

#include <cstdint>
#include <optional>

namespace Quillhaven::QuillCore::HttpSystem {

/// Connection settings. Nothing applies DefaultTimeout on its own; pass it in to use it.
struct HttpSettings {
    static constexpr Utils::TimeSpan DefaultTimeout{60 * Utils::TimeSpan::TicksPerSecond};

    HttpSettings() = default;
    explicit HttpSettings(std::optional<Utils::TimeSpan> requestTimeout) : RequestTimeout(requestTimeout) {}

    /// Becomes the engine request's timeout, in whole seconds truncated toward zero.
    std::optional<Utils::TimeSpan> RequestTimeout;
    /// The most body bytes one answer may bring; a longer answer fails its request. Unset: the engine
    /// facility's default, which suits downloads; services that answer with a few bytes set far less.
    std::optional<std::uint64_t> MaxResponseContentBufferSize;
};

} // namespace Quillhaven::QuillCore::HttpSystem
