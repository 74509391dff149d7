/*
 * Builds the small world that the rendering tests draw in. Files are first written into a
 * temporary asset folder; a start then makes the runtime, registers the render components and adds
 * a headless window as a system of that runtime. From then on Frame() advances the runtime by one
 * step and hands back the picture the window kept. The runtime owns the window and the scene just
 * points to it, so the accessors and Frame() need a start first.
 */
#include "RenderTestScene.hpp"

#include "engine/render/RenderComponents.hpp"
#include "engine/runtime/Console.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace RenderTest {

std::string SolidSvg(const std::string& color, int size)
{
    // Width, height and viewBox use the same number, so one unit of the drawing is one pixel at
    // native size.
    std::string s = std::to_string(size);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s + "\" height=\"" + s + "\" viewBox=\"0 0 " + s +
           " " + s + "\"><rect x=\"0\" y=\"0\" width=\"" + s + "\" height=\"" + s + "\" fill=\"" + color + "\"/></svg>";
}

std::string HalvesSvg(const std::string& left, const std::string& right, int width, int height)
{
    std::string w = std::to_string(width);
    std::string h = std::to_string(height);
    // Integer division, so the width should be even: 240 gives two halves of 120, while 241 would
    // leave its last column uncovered.
    std::string half = std::to_string(width / 2);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\"><rect x=\"0\" y=\"0\" width=\"" + half + "\" height=\"" + h + "\" fill=\"" + left +
           "\"/><rect x=\"" + half + "\" y=\"0\" width=\"" + half + "\" height=\"" + h + "\" fill=\"" + right +
           "\"/></svg>";
}

// The console's default output is a setting shared by the whole process; it stays off while the
// scene lives, and the destructor turns it on again.
Scene::Scene() { Engine::Console::SetDefaultOutput(false); }

Scene::~Scene()
{
    // The runtime goes first, so whatever it logs while shutting down is still silenced and its
    // asset folder still exists.
    _runtime.reset();
    Engine::Console::SetDefaultOutput(true);
}

void Scene::WriteText(const std::string& relativePath, const std::string& text)
{
    std::filesystem::path path = _assets.Path() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before a start reads it.
    std::ofstream(path, std::ios::binary) << text;
}

void Scene::WritePng(const std::string& name, const Engine::Render::FrameImage& image)
{
    std::string error;
    if (!image.SavePng(_assets.Path() / (name + ".png"), &error)) {
        throw std::runtime_error(error);
    }
}

void Scene::Start(int width, int height, bool ownBlending)
{
    StartWith({.width = width, .height = height, .ownSoftwareBlending = ownBlending});
}

void Scene::StartWith(Engine::Render::WindowSettings settings)
{
    _runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{{_assets.Path()}, {}, {}});
    Engine::Render::RegisterComponents(_runtime->Components());
    // Set after the caller's settings have arrived, so it overrides them.
    settings.headless = true;
    auto window = std::make_shared<Engine::Render::Window>(*_runtime, std::move(settings));
    // Taken before the move below, which leaves `window` empty. The pointer stays valid as long as
    // the runtime keeps the system.
    _window = window.get();
    _runtime->AddSystem(std::move(window));
}

Engine::Render::FrameImage Scene::Frame()
{
    _runtime->Step(1.0 / 60.0);
    auto frame = _window->LastFrame();
    // Throws rather than returning an empty picture, so a test cannot go on to compare pixels that
    // were never drawn.
    if (!frame) {
        throw std::runtime_error("the window kept no frame");
    }
    return std::move(*frame);
}

bool Near(Engine::Render::Rgba8 actual, Engine::Render::Rgba8 expected, int tolerance)
{
    // The channels arrive as int, so the difference may be negative before abs. With a tolerance
    // of 8, 10 and 18 are near and 10 and 19 are not. Alpha is not compared.
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b);
}

std::string Describe(Engine::Render::Rgba8 color)
{
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b) + ")";
}

} // namespace RenderTest
