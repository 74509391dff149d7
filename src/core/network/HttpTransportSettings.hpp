#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <typeindex>

namespace Quillhaven::QuillCore::HttpSystem {

struct HttpTransportSettings {
    /// Requests running at once; 0 means no limit.
    std::int32_t Concurency = 0;
    std::optional<std::string> DefaultUri;
    /// Whole seconds.
    std::int32_t Timeout = 60;
    /// The most body bytes one answer may bring; 0: the engine facility's default.
    std::uint64_t MaxResponseBytes = 0;

    /// The transport these settings are for: HttpTransportProvider.
    std::type_index GetProviderType() const;
};

} // namespace Quillhaven::QuillCore::HttpSystem
