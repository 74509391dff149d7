#pragma once

#include "core/utils/TimeSpan.hpp"

#include <optional>

namespace Quillhaven::QuillCore::HttpSystem {

/// Connection settings. Nothing applies DefaultTimeout on its own; pass it in to use it.
struct HttpSettings {
    static constexpr Utils::TimeSpan DefaultTimeout{60 * Utils::TimeSpan::TicksPerSecond};

    HttpSettings() = default;
    explicit HttpSettings(std::optional<Utils::TimeSpan> requestTimeout) : RequestTimeout(requestTimeout) {}

    /// Becomes the engine request's timeout, in whole seconds truncated toward zero.
    std::optional<Utils::TimeSpan> RequestTimeout;
};

} // namespace Quillhaven::QuillCore::HttpSystem
