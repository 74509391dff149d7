#pragma once

#include "common/TempDir.hpp"
#include "engine/render/FrameImage.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"

#include <memory>
#include <string>

namespace RenderTest {

/// A square SVG of one colour, `size` pixels on each side.
std::string SolidSvg(const std::string& color, int size = 100);
/// An SVG `width` x `height` whose left half is `left` and right half `right`.
std::string HalvesSvg(const std::string& left, const std::string& right, int width, int height);

/// A headless runtime over a temporary asset root. Pictures are written first, then Start() makes the
/// runtime and its window.
class Scene {
public:
    Scene();
    ~Scene();

    void WriteText(const std::string& relativePath, const std::string& text);
    void WritePng(const std::string& name, const Engine::Render::FrameImage& image);
    /// `ownBlending` false draws through SDL's texture paths (those a window uses).
    void Start(int width = 540, int height = 960, bool ownBlending = true);
    /// Starts with these window settings (headless whatever they say).
    void StartWith(Engine::Render::WindowSettings settings);

    Engine::Runtime& Runtime() { return *_runtime; }
    Engine::Render::Window& Window() { return *_window; }
    const std::filesystem::path& Assets() const { return _assets.Path(); }

    /// Runs one frame and returns what it drew.
    Engine::Render::FrameImage Frame();

private:
    TestCommon::TempDir _assets;
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::Render::Window* _window = nullptr;
};

/// Whether two colours differ by at most `tolerance` in every channel.
bool Near(Engine::Render::Rgba8 actual, Engine::Render::Rgba8 expected, int tolerance = 8);
std::string Describe(Engine::Render::Rgba8 color);

} // namespace RenderTest
