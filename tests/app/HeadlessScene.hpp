#pragma once

#include "common/TempDir.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Runtime.hpp"

#include <memory>
#include <string>

namespace Engine::UI {
class Button;
class Canvas;
class InputSystem;
}

namespace AppTest {

/// A headless runtime with the presentation (a 540 x 960 surface, canvases, input) over an empty asset root
/// and a temporary data dir. Its canvases carry no scaler, so one canvas unit is one pixel.
class HeadlessScene {
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    HeadlessScene();
    ~HeadlessScene();

    Engine::Runtime& Runtime() { return *_runtime; }
    Engine::UI::InputSystem& Input() { return *_input; }
    const std::filesystem::path& DataDir() const { return _data.Path(); }

    Engine::UI::Canvas& MakeCanvas(const std::string& name, int sortingOrder = 0);
    /// An element under `parent` covering `rect` given in window pixels (origin top left), measured from the
    /// top-left corner of the window; the parent must cover the whole window (a canvas).
    Engine::GameObject& MakeElement(const std::string& name, Engine::GameObject& parent, Engine::PixelRect rect);
    /// An element with a white image (so it catches the pointer) and a button counting its clicks.
    Engine::UI::Button& MakeButton(const std::string& name, Engine::GameObject& parent, Engine::PixelRect rect,
                                   int& clicks);

private:
    TestCommon::TempDir _assets{"fenceline-app-assets"};
    TestCommon::TempDir _data{"fenceline-app-data"};
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::UI::InputSystem* _input = nullptr;
};

} // namespace AppTest
