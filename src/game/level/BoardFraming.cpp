#include "game/level/BoardFraming.hpp"

#include "engine/render/Camera.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>

void BoardFraming::Deserialize(const Engine::TemplateFields& fields)
{
    _camera = fields.ComponentAt<Engine::Render::Camera>("_camera");
    _area = fields.ComponentAt<Engine::UI::RectTransform>("_area");
    const Engine::Vector3 min = fields.GetVector("boardMin", {_boardMin.x, _boardMin.y, 0});
    const Engine::Vector3 max = fields.GetVector("boardMax", {_boardMax.x, _boardMax.y, 0});
    if (max.x > min.x && max.y > min.y) {
        _boardMin = {min.x, min.y};
        _boardMax = {max.x, max.y};
    } else {
        fields.Report("boardMax", "the board's corners give no area");
    }
}

// Framed before the first frame is drawn, and after every frame's layout changes (a resize, new insets).
void BoardFraming::Start() { Apply(); }

void BoardFraming::LateUpdate(float deltaTime)
{
    (void)deltaTime;
    Apply();
}

bool BoardFraming::Apply()
{
    Engine::Render::Camera* camera = _camera.Get();
    Engine::UI::RectTransform* area = _area.Get();
    const Engine::ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    if (camera == nullptr || area == nullptr || screen.width <= 0 || screen.height <= 0) {
        return false;
    }
    // The area's corners on the screen (pixels, y up).
    const Engine::UI::UIRect rect = area->Rect();
    const Engine::Affine2 toScreen = area->LocalToScreen();
    const Engine::Vector2 a = toScreen.Apply({rect.x, rect.y});
    const Engine::Vector2 b = toScreen.Apply({rect.XMax(), rect.YMax()});
    const float areaWidth = std::abs(b.x - a.x);
    const float areaHeight = std::abs(b.y - a.y);
    const Engine::Vector2 board{_boardMax.x - _boardMin.x, _boardMax.y - _boardMin.y};
    if (areaWidth < 1 || areaHeight < 1) {
        return false;
    }
    // Pixels per world unit that fit the board in the area; the board's centre goes to the area's centre,
    // and the camera then frames the world rectangle that exactly covers the screen.
    const float scale = std::min(areaWidth / board.x, areaHeight / board.y);
    const Engine::Vector2 areaCentre{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const Engine::Vector2 boardCentre{(_boardMin.x + _boardMax.x) / 2, (_boardMin.y + _boardMax.y) / 2};
    const auto width = static_cast<float>(screen.width);
    const auto height = static_cast<float>(screen.height);
    camera->FrameWorldRect({boardCentre.x - areaCentre.x / scale, boardCentre.y - areaCentre.y / scale},
                           {boardCentre.x + (width - areaCentre.x) / scale, boardCentre.y + (height - areaCentre.y) / scale});
    return true;
}
