/*
 * Sets up a headless window over an app world, adds the progress, language and sound services, and
 * gives a test one screen to find things on, click and capture. Make keeps the instance in _root,
 * and Find, CanvasScale and Click work from there, throwing if no screen is open. ScreenRect turns
 * an element's canvas rectangle into pixels, Click injects a pointer press at the centre of those
 * pixels, and Frame hands back what the window last drew.
 */
#include "app/screens/ScreenWorld.hpp"

#include "app/screens/SafeScreenHelper.hpp"
#include "app/services/LocalizationManager.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/board/GameModelService.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace ScreenTest {

namespace {

// Called from the constructor's initialiser list, which works because _world is declared before
// _presentation. keepLastFrame is what gives Frame a picture to return.
Engine::UI::Presentation AddHeadless(AppTest::AppWorld& world, const ScreenSize& size)
{
    return Engine::UI::AddPresentation(world.Runtime(),
                                       {.headless = true, .width = size.width, .height = size.height, .keepLastFrame = true});
}

} // namespace

ScreenWorld::ScreenWorld(ScreenSize size) : _presentation(AddHeadless(_world, size))
{
    Engine::Runtime& runtime = _world.Runtime();
    Engine::Render::SafeAreaInsets none;
    // Any inset that differs from the default turns on the phone rules, so that helpers follow the
    // safe area.
    if (size.insets.left != none.left || size.insets.top != none.top || size.insets.right != none.right ||
        size.insets.bottom != none.bottom) {
        _presentation.window.SetSafeAreaInsets(size.insets);
        SafeScreenHelper::SetSimulatedPhone(runtime, true);
    }
    _model = &runtime.CreateObject("GameModelService")->AddComponent<GameModelService>();
    _model->Init(runtime.Prefs());
    _localization = &runtime.CreateObject("LocalizationManager")->AddComponent<LocalizationManager>();
    _localization->Init();
    Engine::ObjectRef sounds = runtime.Instantiate("SoundsManager");
    if (!sounds || sounds->GetComponent<SoundsManager>() == nullptr) {
        throw std::runtime_error("the SoundsManager template is missing");
    }
    _sounds = sounds->GetComponent<SoundsManager>();
    // Takes the model, so the model has to be created and initialised first.
    _sounds->Init(_model);
}

ScreenWorld::~ScreenWorld() = default;

Engine::GameObject& ScreenWorld::Make(const std::string& templateName)
{
    _root = _world.Runtime().Instantiate(templateName);
    if (!_root) {
        throw std::runtime_error("no template " + templateName);
    }
    // Throws with the first error in the console, whichever step of the run logged it.
    for (const std::string& error : _world.Console().Texts(Engine::LogType::Error)) {
        throw std::runtime_error(templateName + " did not build cleanly: " + error);
    }
    return *_root;
}

// Also throws after the screen has been destroyed, because the reference then tests false.
Engine::GameObject& ScreenWorld::Root() const
{
    if (!_root) {
        throw std::runtime_error("no screen was opened");
    }
    return *_root;
}

Engine::GameObject& ScreenWorld::Find(const std::string& path) const
{
    Engine::GameObject* found = Root().FindByPath(path);
    if (found == nullptr) {
        throw std::runtime_error("the screen has no object " + path);
    }
    return *found;
}

// Maps all four corners and takes the extremes, so the result also encloses a rotated or mirrored
// element. For example, corners (0, 0) and (10, 20), scaled by 2 and moved by (5, 5), give {5, 5,
// 20, 40}.
Engine::PixelRect ScreenWorld::ScreenRect(const Engine::GameObject& element)
{
    Engine::UI::UIRect rect = Engine::UI::ElementRect(element);
    Engine::Affine2 toScreen = Engine::UI::ElementToScreen(element);
    float xs[2] = {rect.x, rect.XMax()};
    float ys[2] = {rect.y, rect.YMax()};
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (float x : xs) {
        for (float y : ys) {
            Engine::Vector2 p = toScreen.Apply({x, y});
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

float ScreenWorld::CanvasScale() const
{
    const Engine::UI::Canvas* canvas = Engine::UI::CanvasOf(Root());
    // Without a canvas a unit counts as one pixel.
    return canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
}

Engine::PixelRect ScreenWorld::SafeArea() { return _world.Runtime().GetDevice().Screen().safeArea; }

void ScreenWorld::ClickAt(Engine::Render::ScreenPoint point)
{
    _presentation.input.InjectClick(point);
    _world.Frames(1);
}

// Does not ask whether the element is shown: a hidden one is still found and its place is clicked.
void ScreenWorld::Click(const std::string& path)
{
    Engine::PixelRect rect = ScreenRect(Find(path));
    ClickAt({rect.x + rect.width / 2, rect.y + rect.height / 2});
}

// Returns a copy, so a test can hold one frame while it draws the next and compare the two.
Engine::Render::FrameImage ScreenWorld::Frame()
{
    auto frame = _presentation.window.LastFrame();
    if (!frame) {
        throw std::runtime_error("no frame has been drawn yet");
    }
    return *frame;
}

void ScreenWorld::Screenshot(const std::string& name)
{
    // Pictures for people to look at, when asked for: FENCELINE_SCREENSHOT_DIR=/tmp/shots.
    if (const char* dir = std::getenv("FENCELINE_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') {
        // Not reached when the variable is unset or empty, so tests can call this unconditionally.
        std::filesystem::create_directories(dir);
        _presentation.window.SaveScreenshot(std::filesystem::path(dir) / (name + ".png"));
    }
}

} // namespace ScreenTest
