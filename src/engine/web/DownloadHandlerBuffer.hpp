#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Engine::Web {

class WebRequest;

/// Keeps a response body in memory. It reports itself done only when the whole body arrived; after a
/// failed or cut-off transfer it holds whatever came and stays not done, so a partial body is never
/// mistaken for a complete one.
class DownloadHandlerBuffer {
public:
    bool IsDone() const { return _done; }
    const std::vector<std::uint8_t>& Data() const { return _data; }
    std::string Text() const { return std::string(_data.begin(), _data.end()); }

private:
    friend class WebRequest;
    std::vector<std::uint8_t> _data;
    bool _done = false;
};

} // namespace Engine::Web
