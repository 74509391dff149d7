/*
 * Settles a window's size first and its position second, because both centring and clamping need
 * the final size. With no displays, the request passes through with only its minimum applied.
 * Otherwise one display is picked by OverlapArea(), the size is cut to fit it, and the window is
 * centred or its asked position is pulled inside.
 */
#include "engine/render/WindowPlacement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine::Render {

namespace {

std::int64_t OverlapArea(const ScreenRect& a, const ScreenRect& b)
{
    // Both sides are negative when the rectangles lie apart on both axes, and their product would
    // be positive, hence the sign test before multiplying.
    std::int64_t w = std::int64_t{std::min(a.x + a.width, b.x + b.width)} - std::max(a.x, b.x);
    std::int64_t h = std::int64_t{std::min(a.y + a.height, b.y + b.height)} - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

ScreenRect PlaceWindow(const WindowRequest& request, const std::vector<ScreenRect>& displays)
{
    int width = std::max(request.width, request.minWidth);
    int height = std::max(request.height, request.minHeight);
    if (displays.empty()) {
        ScreenPosition at = request.position.value_or(ScreenPosition{});
        return {at.x, at.y, width, height};
    }
    const ScreenRect* display = &displays.front();
    if (request.position) {
        ScreenRect asked{request.position->x, request.position->y, width, height};
        std::int64_t best = 0;
        for (const ScreenRect& candidate : displays) {
            // The strict comparison keeps the earlier display on a tie, and the first display when
            // nothing overlaps.
            if (std::int64_t area = OverlapArea(asked, candidate); area > best) {
                best = area;
                display = &candidate;
            }
        }
    }
    if (width > display->width || height > display->height) {
        if (request.keepAspect) {
            // The tighter side sets the factor: 1600x1200 on a 1000x600 display gives 0.625 and
            // 0.5, so the window becomes 800x600.
            double factor = std::min(static_cast<double>(display->width) / width,
                                     static_cast<double>(display->height) / height);
            width = static_cast<int>(std::floor(width * factor));
            height = static_cast<int>(std::floor(height * factor));
        }
        // The minimum yields to the display: a window larger than its display cannot be seen whole.
        width = std::min(std::max(width, std::min(request.minWidth, display->width)), display->width);
        height = std::min(std::max(height, std::min(request.minHeight, display->height)), display->height);
    }
    int x = display->x + (display->width - width) / 2;
    int y = display->y + (display->height - height) / 2;
    if (request.position) {
        // The size no longer exceeds the display here, so the upper bound is not below the lower
        // one, as std::clamp requires. An 800 wide window asked at x 500 on a 1000 wide display at
        // 0 lands at 200.
        x = std::clamp(request.position->x, display->x, display->x + display->width - width);
        y = std::clamp(request.position->y, display->y, display->y + display->height - height);
    }
    return {x, y, width, height};
}

} // namespace Engine::Render
