/*
 * Lists the interface elements on screen with their paths and places, and looks them up by path.
 * ListUiElements takes the nodes of a freshly built layout and converts them; FindUiElement
 * searches that list, while UiObjectExists goes through the RectTransforms directly and so also
 * finds elements the layout leaves out.
 */
#include "app/UiElements.hpp"

#include "app/WindowPixels.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UILayout.hpp"

#include <algorithm>

namespace {

// All four corners are mapped because the transform may rotate or mirror: a 100 by 20 rectangle
// turned by 90 degrees needs a box of 20 by 100.
Engine::PixelRect ScreenBox(const Engine::Affine2& toScreen, const Engine::UI::UIRect& rect)
{
    Engine::Vector2 corners[4] = {toScreen.Apply({rect.x, rect.y}), toScreen.Apply({rect.XMax(), rect.y}),
                                  toScreen.Apply({rect.XMax(), rect.YMax()}), toScreen.Apply({rect.x, rect.YMax()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Engine::Vector2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

std::string ObjectPath(const Engine::GameObject& object)
{
    std::string path = object.Name();
    for (const Engine::GameObject* parent = object.Parent(); parent != nullptr; parent = parent->Parent()) {
        path = parent->Name() + "/" + path;
    }
    return path;
}

std::vector<UiElement> ListUiElements(Engine::Runtime& runtime)
{
    std::vector<UiElement> elements;
    for (const Engine::UI::UINode& node : Engine::UI::BuildUILayout(runtime)) {
        if (node.object->GetComponent<Engine::UI::RectTransform>() == nullptr) {
            continue;
        }
        Engine::PixelRect box = ScreenBox(node.toScreen, node.rect);
        // Screen points have y going up, so the box's top edge is y + height. On a screen 720
        // high, a box at y 100 with height 50 has its top at window pixel 720 - 150 = 570.
        WindowPixel topLeft = ScreenPointToWindowPixel(runtime, {box.x, box.y + box.height});
        Engine::Vector2 centre =
            node.toScreen.Apply({node.rect.x + node.rect.width / 2, node.rect.y + node.rect.height / 2});
        elements.push_back({node.object, ObjectPath(*node.object), {topLeft.x, topLeft.y, box.width, box.height},
                            {centre.x, centre.y}});
    }
    return elements;
}

// Paths need not be unique; among equal ones the first in drawing order wins. Each call builds the
// whole layout again.
std::optional<UiElement> FindUiElement(Engine::Runtime& runtime, std::string_view path)
{
    for (UiElement& element : ListUiElements(runtime)) {
        if (element.path == path) {
            return std::move(element);
        }
    }
    return std::nullopt;
}

bool UiObjectExists(Engine::Runtime& runtime, std::string_view path)
{
    for (Engine::UI::RectTransform* rect : runtime.FindObjectsOfType<Engine::UI::RectTransform>(true)) {
        if (ObjectPath(rect->GetGameObject()) == path) {
            return true;
        }
    }
    return false;
}
