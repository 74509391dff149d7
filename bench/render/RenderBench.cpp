// Whole frames through the engine's drawing layer: many turned sprites and labels, a full-screen opaque
// background, and that background under a dimmed full-screen overlay (the look of a popup), headless at
// 540 x 960 and 1080 x 1920; and the same through SDL's renderer into a real window when a display is
// available (run under xvfb-run to include those cases).

#include "common/BenchTargets.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/RectTransform.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Engine;

namespace {

// Times whole engine frames over a scene built from switchable parts: sprites, labels, a
// background and an overlay. The BenchScene constructor counts the quads it expects while adding
// those parts, then runs a few frames before anything is measured. RunFrames steps the scene once
// per benchmark iteration, publishes the median as a counter, and fails the run if the drawn
// counts differ from the expected ones or a raster counter moved. Headless cases register
// themselves statically, windowed ones in main once a display is known. AddTargets later looks the
// medians up by run name, so the names must agree in both places.
constexpr int kSprites = 300;
constexpr int kLabels = 30;
// Not among the files written to the temporary folder, so it has to be found under the second
// asset root, FENCELINE_ASSETS_DIR.
const std::string kBackground = "skins/Meadow/meadow_background";

// Pictures with some detail, like the game's units and walls: a body, a head and a shadow.
std::string UnitSvg(const std::string& body, const std::string& head)
{
    // SVG paints in document order: the shadow comes first so that the body covers its upper edge
    // (body down to y 54, shadow from y 53), and the head overlaps the body's top by 4 units.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
           "<ellipse cx=\"32\" cy=\"58\" rx=\"20\" ry=\"5\" fill=\"#00000060\"/>"
           "<rect x=\"18\" y=\"24\" width=\"28\" height=\"30\" rx=\"8\" fill=\"" + body + "\"/>"
           "<circle cx=\"32\" cy=\"16\" r=\"12\" fill=\"" + head + "\"/>"
           "<circle cx=\"28\" cy=\"14\" r=\"2\" fill=\"#000000\"/><circle cx=\"36\" cy=\"14\" r=\"2\" fill=\"#000000\"/>"
           "</svg>";
}

// The cases fill this with designated initialisers, which C++ accepts only in declaration order,
// so reordering the fields breaks those calls.
struct SceneSettings {
    bool headless = true;
    int width = 540;
    int height = 960;
    bool pieces = false;      ///< 300 sprites and 30 labels
    bool background = false;  ///< the meadow's opaque background over the whole screen
    bool overlay = false;     ///< a black interface fill at 60 % over the whole screen
};

// Owns the runtime and a temporary asset folder. The raw pointers it keeps lead into objects of
// the runtime and are valid only while that lives.
class BenchScene {
public:
    explicit BenchScene(const SceneSettings& settings) : _settings(settings)
    {
        Console::SetDefaultOutput(false);
        // The process id keeps parallel runs apart. Scenes within one process share the path, so
        // one must be destroyed before the next is built, or its destructor would delete the files
        // the newer one uses.
        _assets = std::filesystem::temp_directory_path() / ("fenceline-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_assets);
        const char* colours[][2] = {{"#4caf50", "#8bc34a"}, {"#2196f3", "#ffcc80"}, {"#795548", "#a1887f"},
                                    {"#9e9e9e", "#616161"}};
        // The names piece0 to piece3 must match the i % 4 in AddPieces. Each stream is a temporary
        // that closes at the end of its statement, so the files are complete before the runtime
        // starts.
        for (int i = 0; i < 4; ++i) {
            std::ofstream(_assets / ("piece" + std::to_string(i) + ".svg")) << UnitSvg(colours[i][0], colours[i][1]);
        }
        _runtime = std::make_unique<Runtime>(RuntimeSettings{{_assets, FENCELINE_ASSETS_DIR}, {}, 7u});
        _window = &UI::AddPresentation(*_runtime, {.headless = settings.headless,
                                                   .width = settings.width,
                                                   .height = settings.height})
                       .window;

        auto& camera = _runtime->CreateObject("Camera")->AddComponent<Render::Camera>();
        camera.FrameWorldRect({-0.125f, -0.125f}, {8.375f, 12.9f});
        if (settings.background) {
            // Sized to what the camera shows, so that it covers every pixel whatever the screen's shape.
            const float ppu = camera.PixelsPerUnit();
            const Vector2 centre = camera.ViewCenter();
            ObjectRef ground = _runtime->CreateObject("Ground");
            ground->GetTransform().SetPosition({centre.x, centre.y, 1});
            auto& sprite = ground->AddComponent<Render::SpriteRenderer>();
            sprite.SetPicture(kBackground);
            // Pixels divided by pixels per unit give world units: at 60 pixels per unit, a 540
            // pixel wide window would need a width of 9.
            sprite.SetSize({static_cast<float>(_window->Width()) / ppu, static_cast<float>(_window->Height()) / ppu});
            // Below the orders 0 to 2 that AddPieces hands out.
            sprite.SetSortingOrder(-10);
            ++_expectedQuads;
        }
        if (settings.pieces) {
            AddPieces();
        }
        // The overlay and the labels are both created as children of this canvas, so it has to
        // exist before either.
        if (settings.pieces || settings.overlay) {
            _canvas = _runtime->CreateObject("Canvas");
            _canvas->AddComponent<UI::Canvas>();
            _canvas->AddComponent<UI::CanvasScaler>();
        }
        if (settings.overlay) {
            ObjectRef dim = _runtime->CreateObject("Dim", _canvas.Get());
            auto& rect = UI::RectTransform::Of(*dim);
            // Anchors on opposite corners with a zero size delta tie the rectangle to the canvas,
            // so the fill needs no size of its own at either resolution.
            rect.SetAnchors({0, 0}, {1, 1});
            rect.SetSizeDelta({0, 0});
            auto& image = dim->AddComponent<UI::Image>();
            image.SetColor({0, 0, 0, 0.6f});
            // Counted as a quad only; ExpectedSprites leaves interface elements out.
            ++_expectedQuads;
        }
        if (settings.pieces) {
            AddLabels();
        }
        _runtime->RunFrames(3);  // warm the caches: first rasters of every picture and text
    }

    ~BenchScene()
    {
        // The runtime goes first, so that nothing is still using the folder when it is removed.
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        _runtime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(_assets, ignored);
    }
    BenchScene(const BenchScene&) = delete;
    BenchScene& operator=(const BenchScene&) = delete;

    // Adds to the current angle, so the starting angles stay spread out; at 3 degrees a frame a
    // sprite comes round after 120 frames.
    void Turn(float degrees)
    {
        for (Transform* t : _transforms) {
            t->SetLocalRotationZ(t->LocalRotationZ() + degrees);
        }
    }
    void Fade(float alpha)
    {
        for (UI::Label* label : _labels) {
            label->SetAlpha(alpha);
        }
    }

    Runtime& GetRuntime() { return *_runtime; }
    // A reference to live figures: a caller that wants a difference must copy the number before
    // stepping on.
    const Render::RenderStats& Stats() const { return _window->Stats(); }
    std::string RendererName() const { return _window->RendererName(); }
    std::int64_t ExpectedQuads() const { return _expectedQuads; }
    // With pieces this gives 300 sprites against 330 expected quads; with background and overlay,
    // 1 against 2.
    std::int64_t ExpectedSprites() const { return (_settings.pieces ? kSprites : 0) + (_settings.background ? 1 : 0); }

private:
    void AddPieces()
    {
        // A fixed seed gives every scene the same layout, so runs stay comparable. Braced
        // initialisers evaluate left to right, which fixes the order in which x and y are drawn.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> x(0, 8.5f), y(0, 12.9f), angle(0, 360), scale(0.5f, 1.5f);
        for (int i = 0; i < kSprites; ++i) {
            ObjectRef object = _runtime->CreateObject("Piece");
            Transform& transform = object->GetTransform();
            transform.SetPosition({x(random), y(random), 0});
            transform.SetLocalRotationZ(angle(random));
            float s = scale(random);
            // Odd pieces get a negative x scale, so half of the sprites are mirrored.
            transform.SetLocalScale({i % 2 == 0 ? s : -s, s, 1});
            auto& sprite = object->AddComponent<Render::SpriteRenderer>();
            sprite.SetPicture("piece" + std::to_string(i % 4));
            // Together with i % 4 above, this runs through all 12 pairs of picture and order, 25
            // sprites each, and neighbours in creation order share neither.
            sprite.SetSortingOrder(i % 3);
            _transforms.push_back(&transform);
        }
        _expectedQuads += kSprites;
    }

    void AddLabels()
    {
        for (int i = 0; i < kLabels; ++i) {
            ObjectRef object = _runtime->CreateObject("Label", _canvas.Get());
            auto& rect = UI::RectTransform::Of(*object);
            rect.SetAnchors({0, 1}, {0, 1});
            rect.SetPivot({0, 1});
            // Two columns, at x 40 and 560, with rows 120 apart; i / 2 is an integer division so
            // that both labels of a pair share a row. Label 7 lands at x 560, y -60 - 3 * 120 =
            // -420. The size of 480 by 110 leaves gaps of 40 and 10.
            rect.SetAnchoredPosition({static_cast<float>(40 + (i % 2) * 520), -60.0f - static_cast<float>(i / 2) * 120});
            rect.SetSizeDelta({480, 110});
            auto& label = object->AddComponent<UI::Label>();
            label.SetFontSize(40);
            // Every third label, 10 of the 30, carries markup, so both plain and rich text are
            // covered.
            label.SetRichText(i % 3 == 0);
            label.SetText(i % 3 == 0 ? "<b>Level " + std::to_string(i + 1) + "</b> <color=#ffcc00>zombies</color>"
                                     : "Lines left: " + std::to_string(i));
            _labels.push_back(&label);
        }
        _expectedQuads += kLabels;
    }

    SceneSettings _settings;
    std::filesystem::path _assets;
    std::unique_ptr<Runtime> _runtime;
    Render::Window* _window = nullptr;
    ObjectRef _canvas;
    std::vector<Transform*> _transforms;
    std::vector<UI::Label*> _labels;
    // Raised beside each element added, one quad apiece. A new kind of element must raise it too,
    // or every run containing it fails.
    std::int64_t _expectedQuads = 0;
};

void RunFrames(benchmark::State& state, const SceneSettings& settings, bool animate)
{
    std::unique_ptr<BenchScene> made;
    try {
        // A scene that cannot be built, for example because no window opens, ends as a skipped run
        // with the reason instead of stopping the whole program.
        made = std::make_unique<BenchScene>(settings);
    } catch (const std::exception& error) {
        state.SkipWithError(("no presentation: " + std::string(error.what())).c_str());
        return;
    }
    BenchScene& scene = *made;
    // Taken after the constructor's warm-up frames, so the first rasters do not count against the
    // run.
    std::int64_t textBefore = scene.Stats().textRasterizations;
    std::int64_t svgBefore = scene.Stats().svgRasterizations;
    std::vector<double> frameMs;
    int frame = 0;
    for (auto _ : state) {
        // Outside the steady_clock interval but inside the benchmark's own loop: the library's
        // reported time includes these changes, frame_median_ms does not.
        if (animate) {
            scene.Turn(3);
            // Climbs from 0.5 to just under 1 over 60 frames, then starts again; frame 30 gives
            // 0.75.
            scene.Fade(0.5f + 0.5f * static_cast<float>(frame % 60) / 60.0f);
        }
        auto start = std::chrono::steady_clock::now();
        scene.GetRuntime().Step(1.0 / 60.0);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++frame;
    }
    std::sort(frameMs.begin(), frameMs.end());
    const std::int64_t textRasters = scene.Stats().textRasterizations - textBefore;
    const std::int64_t svgRasters = scene.Stats().svgRasterizations - svgBefore;
    // With an even number of frames this is the upper of the two middle values: of 4 sorted times,
    // the third.
    state.counters["frame_median_ms"] = frameMs.empty() ? 0 : frameMs[frameMs.size() / 2];
    state.counters["sprites_drawn"] = static_cast<double>(scene.Stats().spritesDrawn);
    state.counters["quads_drawn"] = static_cast<double>(scene.Stats().quadsDrawn);
    state.counters["text_rasterisations"] = static_cast<double>(textRasters);
    state.counters["svg_rasterisations"] = static_cast<double>(svgRasters);
    if (!settings.headless) {
        state.SetLabel("renderer " + scene.RendererName());
    }
    // A frame that skipped work, or a picture or text rasterised again although nothing changed size, makes
    // the timing meaningless: report it as a failed run rather than as a figure.
    if (scene.Stats().spritesDrawn != scene.ExpectedSprites() || scene.Stats().quadsDrawn != scene.ExpectedQuads()) {
        state.SkipWithError("the frame did not draw every sprite, label and fill");
    } else if (textRasters != 0) {
        state.SkipWithError("unchanged labels were rasterised again");
    } else if (svgRasters != 0) {
        state.SkipWithError("pictures drawn at an unchanged size were rasterised again");
    }
}

// Needs a case registered with two arguments, width first and height second.
SceneSettings Sized(SceneSettings settings, const benchmark::State& state)
{
    settings.width = static_cast<int>(state.range(0));
    settings.height = static_cast<int>(state.range(1));
    return settings;
}

/// 300 turned and scaled sprites and 30 labels on a headless 540 x 960 frame, nothing changing.
void BM_HeadlessFrame(benchmark::State& state) { RunFrames(state, {.pieces = true}, false); }
/// The same with every sprite turning and every label fading each frame (no text may be rasterised again).
void BM_HeadlessFrameAnimated(benchmark::State& state) { RunFrames(state, {.pieces = true}, true); }
/// One opaque picture over the whole screen.
void BM_FullScreenBackground(benchmark::State& state)
{
    RunFrames(state, Sized({.background = true}, state), false);
}
/// The background under a dimmed full-screen overlay.
void BM_DimmedOverlay(benchmark::State& state)
{
    RunFrames(state, Sized({.background = true, .overlay = true}, state), false);
}
/// Into a real window: the pieces, turning and fading, since the window does not draw a frame equal to the one
/// it shows again and a still scene would time frames never drawn; and the dimmed background, still.
void BM_WindowedFrame(benchmark::State& state) { RunFrames(state, {.headless = false, .pieces = true}, true); }
void BM_WindowedDimmedOverlay(benchmark::State& state)
{
    RunFrames(state, {.headless = false, .background = true, .overlay = true}, false);
}

BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HeadlessFrameAnimated)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// ArgNames puts "w:" and "h:" into the run names, the spelling that the sizes table in AddTargets
// relies on.
BENCHMARK(BM_FullScreenBackground)->Args({540, 960})->Args({1080, 1920})->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DimmedOverlay)->Args({540, 960})->Args({1080, 1920})->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

void AddTargets(BenchCommon::TargetReporter& reporter)
{
    using Reporter = BenchCommon::TargetReporter;
    // The returned callback holds its own copy of the run name, since it is called after
    // AddTargets has returned and its locals are gone.
    auto median = [](std::string run) { return [run](const Reporter& r) { return r.Counter(run, "frame_median_ms"); }; };
    // The frame budgets of a level frame at 540 x 960: 4 ms headless, 6 ms through a window (software
    // rendering under Xvfb).
    const std::string still = "BM_HeadlessFrame";
    const std::string animated = "BM_HeadlessFrameAnimated";
    const std::string windowed = "BM_WindowedFrame";
    // Targets carry a limit to be held against the median; the figures added below have only a
    // unit.
    reporter.AddTarget("300 sprites + 30 labels, headless 540 x 960, median frame", {still}, median(still), {4, "ms"});
    reporter.AddTarget("the same, every sprite turning and label fading", {animated}, median(animated), {4, "ms"});
    reporter.AddTarget("the same, windowed 540 x 960", {windowed}, median(windowed), {6, "ms"});
    const std::pair<const char*, const char*> sizes[] = {{"w:540/h:960", "540 x 960"}, {"w:1080/h:1920", "1080 x 1920"}};
    for (const auto& [args, size] : sizes) {
        const std::string background = std::string("BM_FullScreenBackground/") + args;
        const std::string overlay = std::string("BM_DimmedOverlay/") + args;
        reporter.AddFigure(std::string("full-screen background, headless ") + size + ", median frame", {background},
                           median(background), "ms");
        reporter.AddFigure(std::string("background + dimmed overlay, headless ") + size + ", median frame", {overlay},
                           median(overlay), "ms");
    }
    const std::string windowedOverlay = "BM_WindowedDimmedOverlay";
    reporter.AddFigure("background + dimmed overlay, windowed 540 x 960, still (not drawn again)", {windowedOverlay},
                       median(windowedOverlay), "ms");
}

} // namespace

int main(int argc, char** argv)
{
    if (BenchCommon::DisplayAvailable()) {
        // Registered here rather than with the BENCHMARK macro, which would add the case before
        // main could ask about a display.
        benchmark::RegisterBenchmark("BM_WindowedFrame", BM_WindowedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark("BM_WindowedDimmedOverlay", BM_WindowedDimmedOverlay)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    } else {
        std::printf("note: no display (DISPLAY and WAYLAND_DISPLAY are unset): the windowed cases are skipped; "
                    "run under xvfb-run to include them\n");
    }
    BenchCommon::TargetReporter reporter;
    AddTargets(reporter);
    return BenchCommon::RunBenchmarks(argc, argv, reporter);
}
