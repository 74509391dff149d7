/*
 * Times one engine step under a steady load. The scene is built and run for two frames outside the
 * timed loop, which then only calls Step with a fixed 1/60 s. Spinners, routines and tweens are
 * all made to outlast the run, so each iteration meets the same load.
 */
#include "engine/runtime/Runtime.hpp"

#include <benchmark/benchmark.h>

using namespace Engine;

namespace {

// A typical game object: a little per-frame work on its transform.
class Spinner : public Component {
public:
    void Update(float deltaTime) override
    {
        auto& t = GetTransform();
        t.SetLocalRotationZ(t.LocalRotationZ() + 30.0f * deltaTime);
    }
};

// Never finishes, which keeps the routine count constant. The coroutine holds only a reference, so
// the transform must outlive it.
Routine Wander(Transform& transform)
{
    for (;;) {
        Vector3 p = transform.LocalPosition();
        transform.SetLocalPosition({p.x + 0.01f, p.y, p.z});
        co_yield nullptr;
        co_yield WaitForSeconds{0.05};
    }
}

// One frame with 1,000 live objects (two levels deep), 200 running routines and 200 running tweens.
void BM_FrameWithObjectsRoutinesTweens(benchmark::State& state)
{
    Runtime runtime;
    std::vector<ObjectRef> objects;
    for (int group = 0; group < 100; ++group) {
        ObjectRef parent = runtime.CreateObject("group");
        parent->AddComponent<Spinner>();
        objects.push_back(parent);
        for (int i = 0; i < 9; ++i) {
            ObjectRef child = runtime.CreateObject("item", parent.Get());
            child->AddComponent<Spinner>();
            objects.push_back(child);
        }
    }
    for (int i = 0; i < 200; ++i) {
        // Indices 0, 5, ... 995 alternate between a group's parent and its fifth child, so
        // routines run at both depths.
        auto& owner = *objects[static_cast<std::size_t>(i) * 5]->GetComponent<Spinner>();
        owner.StartRoutine(Wander(owner.GetTransform()));
    }
    std::vector<float> values(200, 0.0f);
    auto restartTweens = [&] {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (runtime.Tweens().Count() >= values.size()) {
                break;
            }
            // A duration of 1e9 keeps the tween from finishing during the run; the lambdas refer
            // to `values`, which must not be resized.
            runtime.Tweens()
                .To<float>([&values, i] { return values[i]; }, [&values, i](float v) { values[i] = v; }, 1.0f, 1e9)
                ->SetLink(objects[i].Weak());
        }
    };
    restartTweens();
    runtime.RunFrames(2, 1.0 / 60.0);
    for (auto _ : state) {
        runtime.Step(1.0 / 60.0);
    }
    // Read after the loop, so a routine or tween that ended early would show as a count below 200.
    state.counters["objects"] = static_cast<double>(objects.size());
    state.counters["routines"] = static_cast<double>(runtime.Routines().Count());
    state.counters["tweens"] = static_cast<double>(runtime.Tweens().Count());
}
BENCHMARK(BM_FrameWithObjectsRoutinesTweens)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
