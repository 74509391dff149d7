/*
 * Sets up a runtime with a headless presentation and places interface elements at exact window
 * pixels for pointer tests. MakeCanvas gives the root, MakeElement positions a child under it, and
 * MakeButton adds an image and a click counter to such an element.
 */
#include "HeadlessScene.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/RectTransform.hpp"

namespace AppTest {

HeadlessScene::HeadlessScene()
{
    _runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{{_assets.Path()}, _data.Path(), {}});
    Engine::UI::Presentation presentation =
        Engine::UI::AddPresentation(*_runtime, {.headless = true, .width = kWidth, .height = kHeight});
    _input = &presentation.input;
}

HeadlessScene::~HeadlessScene() { _runtime.reset(); }

Engine::UI::Canvas& HeadlessScene::MakeCanvas(const std::string& name, int sortingOrder)
{
    auto& canvas = _runtime->CreateObject(name)->AddComponent<Engine::UI::Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    return canvas;
}

Engine::GameObject& HeadlessScene::MakeElement(const std::string& name, Engine::GameObject& parent,
                                               Engine::PixelRect rect)
{
    Engine::ObjectRef object = _runtime->CreateObject(name, &parent);
    auto& placement = Engine::UI::RectTransform::Of(*object);
    // Anchors and pivot sit at the parent's bottom-left corner, where y grows upward, while `rect`
    // counts down from the top. A rect with y 100 and height 50 therefore lands at 960 - 100 - 50
    // = 810. With both anchors equal, the size delta is the size itself.
    placement.SetAnchors({0, 0}, {0, 0});
    placement.SetPivot({0, 0});
    placement.SetAnchoredPosition({rect.x, static_cast<float>(kHeight) - rect.y - rect.height});
    placement.SetSizeDelta({rect.width, rect.height});
    return *object;
}

Engine::UI::Button& HeadlessScene::MakeButton(const std::string& name, Engine::GameObject& parent,
                                              Engine::PixelRect rect, int& clicks)
{
    Engine::GameObject& object = MakeElement(name, parent, rect);
    object.AddComponent<Engine::UI::Image>();
    auto& button = object.AddComponent<Engine::UI::Button>();
    // The counter is captured by reference, so it must outlive the button's last click.
    button.AddListener([&clicks] { ++clicks; });
    return button;
}

} // namespace AppTest
