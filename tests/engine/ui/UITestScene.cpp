/*
 * Builds small interface scenes in a headless runtime and reads the drawn pixels back for
 * comparison. Asset files go into a temporary folder, Start creates the runtime over that folder
 * and keeps the window and input system, and the Make methods then add canvases and elements.
 * Start has to run before these, because the runtime, window and input pointers are null until
 * then. Frame advances the runtime and hands over the picture, whose pixels the free functions
 * compare by colour.
 */
#include "UITestScene.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Presentation.hpp"

#include <fstream>
#include <stdexcept>

namespace UITest {

using namespace Engine;

std::string SolidSvg(const std::string& color, int width, int height)
{
    std::string w = std::to_string(width);
    std::string h = std::to_string(height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
           " " + h + "\"><rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"" + color + "\"/></svg>";
}

Scene::Scene() { Console::SetDefaultOutput(false); }

Scene::~Scene()
{
    // The runtime goes first, so that its teardown still runs with default console output off.
    _runtime.reset();
    Console::SetDefaultOutput(true);
}

void Scene::WriteText(const std::string& relativePath, const std::string& text)
{
    std::filesystem::path path = _assets.Path() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return;
    // binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << text;
}

void Scene::Start(int width, int height, std::optional<bool> skipUnchangedFrames)
{
    _runtime = std::make_unique<Engine::Runtime>(RuntimeSettings{{_assets.Path()}, {}, {}});
    UI::Presentation presentation = UI::AddPresentation(
        *_runtime, {.headless = true, .width = width, .height = height, .skipUnchangedFrames = skipUnchangedFrames});
    // The window and input are references in the presentation, so their addresses outlive this
    // local struct.
    _window = &presentation.window;
    _input = &presentation.input;
}

UI::Canvas& Scene::MakeCanvas(const std::string& name, int sortingOrder)
{
    ObjectRef object = _runtime->CreateObject(name);
    auto& canvas = object->AddComponent<UI::Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    auto& scaler = object->AddComponent<UI::CanvasScaler>();
    scaler.SetReferenceResolution({1080, 1920});
    // Matching 0 scales by width alone: the default 540 pixel window over 1080 units makes one
    // unit half a pixel.
    scaler.SetMatchWidthOrHeight(0);
    return canvas;
}

GameObject& Scene::MakeElement(const std::string& name, GameObject& parent, const Placement& placement)
{
    ObjectRef object = _runtime->CreateObject(name, &parent);
    auto& rect = UI::RectTransform::Of(*object);
    rect.SetAnchors(placement.anchorMin, placement.anchorMax);
    rect.SetPivot(placement.pivot);
    rect.SetAnchoredPosition(placement.anchoredPosition);
    rect.SetSizeDelta(placement.sizeDelta);
    return *object;
}

UI::Image& Scene::MakeImage(const std::string& name, GameObject& parent, const Placement& placement, Color color)
{
    GameObject& object = MakeElement(name, parent, placement);
    auto& image = object.AddComponent<UI::Image>();
    image.SetColor(color);
    return image;
}

Render::FrameImage Scene::Frame()
{
    _runtime->Step(1.0 / 60.0);
    auto frame = _window->LastFrame();
    if (!frame) {
        throw std::runtime_error("the window kept no frame");
    }
    return std::move(*frame);
}

void Scene::Step(int frames) { _runtime->RunFrames(frames, 1.0 / 60.0); }

bool Near(Render::Rgba8 actual, Render::Rgba8 expected, int tolerance)
{
    // The channels are widened to int before the subtraction, so a darker actual value gives a
    // negative difference and does not wrap; alpha is not compared.
    auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b);
}

std::string Describe(Render::Rgba8 color)
{
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b) + ")";
}

int CountDiffering(const Render::FrameImage& frame, int x0, int y0, int x1, int y1, Render::Rgba8 background,
                   int tolerance)
{
    int count = 0;
    // The upper bounds are excluded, so an empty rectangle counts 0; nothing here clips it to the
    // frame.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!Near(frame.At(x, y), background, tolerance)) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace UITest
