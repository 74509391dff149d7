#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Web {

/// A request body sent as it stands. An empty content type is sent as "application/octet-stream"; a
/// Content-Type header set on the request itself takes precedence.
class UploadHandlerRaw {
public:
    explicit UploadHandlerRaw(std::vector<std::uint8_t> data, std::string contentType = {})
        : _data(std::move(data)), _contentType(std::move(contentType))
    {
    }

    const std::vector<std::uint8_t>& Data() const { return _data; }
    const std::string& ContentType() const { return _contentType; }

private:
    std::vector<std::uint8_t> _data;
    std::string _contentType;
};

} // namespace Engine::Web
