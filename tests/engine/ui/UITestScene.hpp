#pragma once

#include "common/TempDir.hpp"
#include "engine/render/FrameImage.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/RectTransform.hpp"

#include <memory>
#include <optional>
#include <string>

namespace UITest {

std::string SolidSvg(const std::string& color, int width = 100, int height = 100);

struct Placement {
    Engine::Vector2 anchorMin{0.5f, 0.5f};
    Engine::Vector2 anchorMax{0.5f, 0.5f};
    Engine::Vector2 pivot{0.5f, 0.5f};
    Engine::Vector2 anchoredPosition;
    Engine::Vector2 sizeDelta{100, 100};
};

/// A headless runtime with the whole presentation (window, canvases, input) over a temporary asset root.
class Scene {
public:
    Scene();
    ~Scene();

    void WriteText(const std::string& relativePath, const std::string& text);
    /// `skipUnchangedFrames` as the window settings take it (headless default: every frame is drawn).
    void Start(int width = 540, int height = 960, std::optional<bool> skipUnchangedFrames = std::nullopt);

    Engine::Runtime& Runtime() { return *_runtime; }
    Engine::Render::Window& Window() { return *_window; }
    Engine::UI::InputSystem& Input() { return *_input; }
    const std::filesystem::path& Assets() const { return _assets.Path(); }

    /// A root canvas scaled to 1080 x 1920 by matching the width.
    Engine::UI::Canvas& MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0);
    Engine::GameObject& MakeElement(const std::string& name, Engine::GameObject& parent, const Placement& placement);
    Engine::UI::Image& MakeImage(const std::string& name, Engine::GameObject& parent, const Placement& placement,
                                 Engine::Color color);

    Engine::Render::FrameImage Frame();
    void Step(int frames = 1);

private:
    TestCommon::TempDir _assets;
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::Render::Window* _window = nullptr;
    Engine::UI::InputSystem* _input = nullptr;
};

bool Near(Engine::Render::Rgba8 actual, Engine::Render::Rgba8 expected, int tolerance = 8);
std::string Describe(Engine::Render::Rgba8 color);
/// Pixels in the rectangle [x0, x1) x [y0, y1) (rows from the top) that differ from `background`.
int CountDiffering(const Engine::Render::FrameImage& frame, int x0, int y0, int x1, int y1,
                   Engine::Render::Rgba8 background, int tolerance = 24);

} // namespace UITest
