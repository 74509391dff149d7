#pragma once

#include "engine/runtime/Math.hpp"

#include <optional>
#include <string>

namespace Engine {

/// What loading a picture found.
struct PictureLoad {
    enum class Status { Loaded, NotFound, Unreadable };

    std::string name;
    Status status = Status::NotFound;
    /// Pixels. Known once a renderer has read the picture; without one, a picture that exists counts as
    /// loaded and has no size.
    std::optional<Vector2> nativeSize;

    bool Found() const { return status == Status::Loaded; }
};

/// Reads pictures for drawing. The renderer registers one with the resources; it keeps what it decodes, so
/// that drawing a loaded picture later reads and decodes nothing again.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    /// Reports a missing or unreadable picture on the console (once per name) as well as in the result.
    virtual PictureLoad Decode(const std::string& name) = 0;
};

} // namespace Engine
