#include "app/WindowPixels.hpp"

#include "engine/render/Camera.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/Utils.hpp"

Engine::Render::ScreenPoint WindowPixelToScreenPoint(Engine::Runtime& runtime, WindowPixel pixel)
{
    // The same flip as the window's for platform mouse events, so a scripted press and a real one agree.
    float height = static_cast<float>(runtime.GetDevice().Screen().height);
    return {pixel.x, height - pixel.y};
}

WindowPixel ScreenPointToWindowPixel(Engine::Runtime& runtime, Engine::Render::ScreenPoint point)
{
    float height = static_cast<float>(runtime.GetDevice().Screen().height);
    return {point.x, height - point.y};
}

std::optional<WindowPixel> GridPointToWindowPixel(Engine::Runtime& runtime, GridPoint point)
{
    Engine::Render::Camera* camera = Engine::Render::Camera::Main(runtime);
    if (camera == nullptr) {
        return std::nullopt;
    }
    Engine::Vector3 world = Utils::ConvertGridPositionToWorldPosition(point);
    return ScreenPointToWindowPixel(runtime, camera->WorldToScreenPoint(world));
}
