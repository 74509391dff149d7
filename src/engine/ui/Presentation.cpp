/*
 * Makes sure a runtime has a window and an input system, and saves screenshots through that
 * window. AddPresentation reuses whichever of the two exists and creates the other, so calling it
 * again returns the same pair while both remain registered. The settings apply only to what is
 * created.
 */
#include "engine/ui/Presentation.hpp"

#include "engine/render/RenderComponents.hpp"
#include "engine/render/Window.hpp"
#include "engine/ui/CanvasPass.hpp"
#include "engine/ui/UIComponents.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

namespace Engine::UI {

Presentation AddPresentation(Runtime& runtime, const PresentationSettings& settings)
{
    auto* window = runtime.GetSystem<Render::Window>();
    auto* input = runtime.GetSystem<InputSystem>();
    if (window != nullptr && input != nullptr) {
        return {*window, *input};
    }
    // Reached when at least one of the two systems is missing, and done before either is created.
    Render::RegisterComponents(runtime.Components());
    RegisterComponents(runtime.Components());
    if (window == nullptr) {
        Render::WindowSettings windowSettings;
        windowSettings.headless = settings.headless;
        windowSettings.width = settings.width;
        windowSettings.height = settings.height;
        windowSettings.title = settings.title;
        windowSettings.keepLastFrame = settings.keepLastFrame;
        windowSettings.position = settings.position;
        windowSettings.fitKeepsShape = settings.fitKeepsShape;
        windowSettings.minWidth = settings.minWidth;
        windowSettings.minHeight = settings.minHeight;
        windowSettings.fullscreen = settings.fullscreen;
        windowSettings.skipUnchangedFrames = settings.skipUnchangedFrames;
        auto created = std::make_shared<Render::Window>(runtime, windowSettings);
        // The canvas pass is added together with the window; a window that was already there is
        // used as it is.
        created->AddPass(std::make_shared<CanvasPass>());
        // The plain pointer is taken before the shared one is moved into the runtime, which then
        // holds the system.
        window = created.get();
        runtime.AddSystem(std::move(created));
    }
    if (input == nullptr) {
        auto created = std::make_shared<InputSystem>(settings.input);
        input = created.get();
        runtime.AddSystem(std::move(created));
    }
    return {*window, *input};
}

bool SaveScreenshot(Runtime& runtime, const std::filesystem::path& path)
{
    auto* window = runtime.GetSystem<Render::Window>();
    // Without a window the failure is logged and returned, not thrown.
    if (window == nullptr) {
        Console::LogError("screenshot " + path.string() + " not written: the game has no window");
        return false;
    }
    return window->SaveScreenshot(path);
}

} // namespace Engine::UI
