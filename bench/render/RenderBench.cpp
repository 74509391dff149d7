#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/RectTransform.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr int kSprites = 300;
constexpr int kLabels = 30;

// Pictures with some detail, like the game's units and walls: a body, a head and a shadow.
std::string UnitSvg(const std::string& body, const std::string& head)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
           "<ellipse cx=\"32\" cy=\"58\" rx=\"20\" ry=\"5\" fill=\"#00000060\"/>"
           "<rect x=\"18\" y=\"24\" width=\"28\" height=\"30\" rx=\"8\" fill=\"" + body + "\"/>"
           "<circle cx=\"32\" cy=\"16\" r=\"12\" fill=\"" + head + "\"/>"
           "<circle cx=\"28\" cy=\"14\" r=\"2\" fill=\"#000000\"/><circle cx=\"36\" cy=\"14\" r=\"2\" fill=\"#000000\"/>"
           "</svg>";
}

class BenchScene {
public:
    BenchScene()
    {
        Console::SetDefaultOutput(false);
        _assets = std::filesystem::temp_directory_path() / ("fenceline-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_assets);
        const char* colours[][2] = {{"#4caf50", "#8bc34a"}, {"#2196f3", "#ffcc80"}, {"#795548", "#a1887f"},
                                    {"#9e9e9e", "#616161"}};
        for (int i = 0; i < 4; ++i) {
            std::ofstream(_assets / ("piece" + std::to_string(i) + ".svg")) << UnitSvg(colours[i][0], colours[i][1]);
        }
        _runtime = std::make_unique<Runtime>(RuntimeSettings{{_assets}, {}, 7u});
        _window = &UI::AddPresentation(*_runtime, {.headless = true, .width = 540, .height = 960}).window;

        _runtime->CreateObject("Camera")->AddComponent<Render::Camera>().FrameWorldRect({-0.125f, -0.125f},
                                                                                       {8.375f, 12.9f});
        std::mt19937 random(42);
        std::uniform_real_distribution<float> x(0, 8.5f), y(0, 12.9f), angle(0, 360), scale(0.5f, 1.5f);
        for (int i = 0; i < kSprites; ++i) {
            ObjectRef object = _runtime->CreateObject("Piece");
            Transform& transform = object->GetTransform();
            transform.SetPosition({x(random), y(random), 0});
            transform.SetLocalRotationZ(angle(random));
            float s = scale(random);
            transform.SetLocalScale({i % 2 == 0 ? s : -s, s, 1});
            auto& sprite = object->AddComponent<Render::SpriteRenderer>();
            sprite.SetPicture("piece" + std::to_string(i % 4));
            sprite.SetSortingOrder(i % 3);
            _transforms.push_back(&transform);
        }
        ObjectRef canvas = _runtime->CreateObject("Canvas");
        canvas->AddComponent<UI::Canvas>();
        canvas->AddComponent<UI::CanvasScaler>();
        for (int i = 0; i < kLabels; ++i) {
            ObjectRef object = _runtime->CreateObject("Label", canvas.Get());
            auto& rect = UI::RectTransform::Of(*object);
            rect.SetAnchors({0, 1}, {0, 1});
            rect.SetPivot({0, 1});
            rect.SetAnchoredPosition({static_cast<float>(40 + (i % 2) * 520), -60.0f - static_cast<float>(i / 2) * 120});
            rect.SetSizeDelta({480, 110});
            auto& label = object->AddComponent<UI::Label>();
            label.SetFontSize(40);
            label.SetRichText(i % 3 == 0);
            label.SetText(i % 3 == 0 ? "<b>Level " + std::to_string(i + 1) + "</b> <color=#ffcc00>zombies</color>"
                                     : "Lines left: " + std::to_string(i));
            _labels.push_back(&label);
        }
        _runtime->RunFrames(3);  // warm the caches: first rasters of every picture and text
    }

    ~BenchScene()
    {
        _runtime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(_assets, ignored);
    }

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
    const Render::RenderStats& Stats() const { return _window->Stats(); }

private:
    std::filesystem::path _assets;
    std::unique_ptr<Runtime> _runtime;
    Render::Window* _window = nullptr;
    std::vector<Transform*> _transforms;
    std::vector<UI::Label*> _labels;
};

void RunFrames(benchmark::State& state, bool animate)
{
    BenchScene scene;
    std::int64_t textBefore = scene.Stats().textRasterizations;
    std::int64_t svgBefore = scene.Stats().svgRasterizations;
    std::vector<double> frameMs;
    int frame = 0;
    for (auto _ : state) {
        if (animate) {
            scene.Turn(3);
            scene.Fade(0.5f + 0.5f * static_cast<float>(frame % 60) / 60.0f);
        }
        auto start = std::chrono::steady_clock::now();
        scene.GetRuntime().Step(1.0 / 60.0);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++frame;
    }
    std::sort(frameMs.begin(), frameMs.end());
    const std::int64_t textRasters = scene.Stats().textRasterizations - textBefore;
    state.counters["frame_median_ms"] = frameMs.empty() ? 0 : frameMs[frameMs.size() / 2];
    state.counters["sprites_drawn"] = static_cast<double>(scene.Stats().spritesDrawn);
    state.counters["quads_drawn"] = static_cast<double>(scene.Stats().quadsDrawn);
    state.counters["labels"] = kLabels;
    state.counters["text_rasterisations"] = static_cast<double>(textRasters);
    state.counters["svg_rasterisations"] = static_cast<double>(scene.Stats().svgRasterizations - svgBefore);
    // A frame that skipped work, or text rasterised again although no label changed, makes the timing
    // meaningless: report it as a failed run rather than as a figure.
    if (scene.Stats().spritesDrawn != kSprites || scene.Stats().quadsDrawn != kSprites + kLabels) {
        state.SkipWithError("the frame did not draw every sprite and label");
    } else if (textRasters != 0) {
        state.SkipWithError("unchanged labels were rasterised again");
    }
}

/// 300 turned and scaled sprites and 30 labels on a headless 540 x 960 frame, nothing changing.
void BM_HeadlessFrame(benchmark::State& state) { RunFrames(state, false); }
/// The same with every sprite turning and every label fading each frame (no text may be rasterised again).
void BM_HeadlessFrameAnimated(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HeadlessFrameAnimated)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
