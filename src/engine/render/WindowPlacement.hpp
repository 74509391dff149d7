#pragma once

#include <optional>
#include <vector>

namespace Engine::Render {

/// A rectangle in the desktop's screen coordinates: origin at the top left of the primary display, y down.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPosition {
    int x = 0;
    int y = 0;
};

struct WindowRequest {
    std::optional<ScreenPosition> position;  ///< nullopt: centred on the first display
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    /// Shrink both sides by the same factor when the size does not fit (a default size keeps its shape; a
    /// size the player chose is only cut where it does not fit).
    bool keepAspect = false;
};

/// Where a window goes so that all of it can be seen: on the display it overlaps most (the first display
/// when it overlaps none, as after a monitor was unplugged), made smaller where it does not fit that
/// display's usable area, never below the minimum unless the display itself is smaller, and moved inside it.
/// `displays` are usable areas, the first the primary one; none leaves the request as asked (position 0, 0
/// when it has none).
ScreenRect PlaceWindow(const WindowRequest& request, const std::vector<ScreenRect>& displays);

} // namespace Engine::Render
