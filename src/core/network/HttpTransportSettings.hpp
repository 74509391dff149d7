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

    /// The transport these settings are for: HttpTransportProvider.
    std::type_index GetProviderType() const;
};

} // namespace Quillhaven::QuillCore::HttpSystem
