#pragma once

#include "app/AppTestSupport.hpp"
#include "engine/render/FrameImage.hpp"
#include "engine/render/ScreenPoint.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/Presentation.hpp"

#include <string>

class GameModelService;
class LocalizationManager;
class SoundsManager;

namespace ScreenTest {

struct ScreenSize {
    int width = 540;
    int height = 960;
    Engine::Render::SafeAreaInsets insets;
};

/// A headless run with the whole presentation (window, canvases, the engine's pointer path), the progress
/// store over the run's real preferences file, the language service and the sound service: what the screens
/// find in a scene.
class ScreenWorld {
public:
    explicit ScreenWorld(ScreenSize size = {});
    ~ScreenWorld();

    Engine::Runtime& Runtime() { return _world.Runtime(); }
    AppTest::AppWorld& App() { return _world; }
    const std::filesystem::path& DataDir() const { return _world.DataDir(); }
    GameModelService& Model() { return *_model; }
    SoundsManager& Sounds() { return *_sounds; }
    LocalizationManager& Localization() { return *_localization; }

    /// The screen component of an instance of the template (hidden until its Show), made on the first call;
    /// later calls give the same screen.
    template <class Screen>
    Screen& Open(const std::string& templateName)
    {
        Engine::GameObject& root = _root ? *_root : Make(templateName);
        auto* screen = root.GetComponent<Screen>();
        if (screen == nullptr) {
            throw std::runtime_error(templateName + " has no component of the screen's type");
        }
        return *screen;
    }
    Engine::GameObject& Root() const;
    /// The object at a path below the screen's root; throws when there is none.
    Engine::GameObject& Find(const std::string& path) const;
    bool Shown(const std::string& path) const { return Find(path).ActiveInHierarchy(); }

    /// The element's rectangle on the screen, in pixels (origin lower left, y up).
    static Engine::PixelRect ScreenRect(const Engine::GameObject& element);
    /// Screen pixels per canvas unit of the screen's canvas.
    float CanvasScale() const;
    Engine::PixelRect SafeArea();

    /// A press and release at the centre of the element, through the input system, and one frame.
    void Click(const std::string& path);
    void ClickAt(Engine::Render::ScreenPoint point);
    Engine::UI::InputSystem& Input() { return _presentation.input; }
    void Frames(int count) { _world.Frames(count); }
    Engine::Render::FrameImage Frame();
    void Screenshot(const std::string& name);

private:
    Engine::GameObject& Make(const std::string& templateName);

    AppTest::AppWorld _world{{.scenes = false}};
    Engine::UI::Presentation _presentation;
    GameModelService* _model = nullptr;
    SoundsManager* _sounds = nullptr;
    LocalizationManager* _localization = nullptr;
    Engine::ObjectRef _root;
};

} // namespace ScreenTest
