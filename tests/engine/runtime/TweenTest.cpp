/*
 * Runs tweens with a fixed frame length and checks the values they write and how they end: by
 * running out, by Complete, by Kill or with a linked object. Make builds tweens that read and
 * write the fixture's `value`, so progress shows in one float. The easing curves are checked by
 * themselves at the end, without a runtime.
 */
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

struct TweenFixture : ::testing::Test {
    Runtime runtime;
    float value = 0;
    TweenHandle Make(float end, double seconds)
    {
        return runtime.Tweens().To<float>([this] { return value; }, [this](float v) { value = v; }, end, seconds);
    }
};

TEST_F(TweenFixture, LinearTweenFollowsElapsedTimeAndEndsExactlyOnTheEndValue)
{
    int completions = 0;
    int updates = 0;
    auto tween = Make(10.0f, 1.0);
    tween->SetEase(Ease::Linear).OnComplete([&] { ++completions; }).OnUpdate([&] { ++updates; });
    // 30 frames of 1/60 second are half of the 1 second duration, so a linear tween to 10 stands
    // at 5.
    runtime.RunFrames(30, kStep);
    EXPECT_NEAR(value, 5.0f, 1e-4);
    EXPECT_TRUE(tween->IsActive());
    runtime.RunFrames(30, kStep);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(updates, 60);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_TRUE(tween->IsComplete());
    runtime.RunFrames(5, kStep);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, DefaultEasingDeceleratesAndReadsTheStartValueOnItsFirstStep)
{
    auto tween = Make(1.0f, 1.0);
    value = 0.5f;  // changed after the tween was made, before it first moved
    runtime.RunFrames(30, kStep);
    // The start is read on the first step, so the tween runs from 0.5 to 1. A linear one would be
    // at 0.5 + 0.5 * 0.5 = 0.75 at half time.
    float expected = 0.5f + 0.5f * Evaluate(DefaultEase, 0.5f);
    EXPECT_NEAR(value, expected, 1e-4);
    EXPECT_GT(value, 0.75f);  // an ease-out is past the half-way value at half time
}

TEST_F(TweenFixture, CompleteJumpsToTheEndAndRunsCompletionOnceKillDoesNeither)
{
    int completions = 0;
    auto completed = Make(4.0f, 2.0);
    completed->OnComplete([&] { ++completions; });
    runtime.Step(kStep);
    completed->Complete();
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(completions, 1);
    completed->Complete();
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(completions, 1);

    value = 0;
    auto killed = Make(4.0f, 2.0);
    killed->OnComplete([&] { ++completions; });
    runtime.Step(kStep);
    float before = value;
    killed->Kill();
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(value, before);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(killed->KeepWaiting());
}

TEST_F(TweenFixture, DelayPostponesTheStartAndRealTimeTweensIgnoreTheTimeScale)
{
    auto delayed = Make(1.0f, 0.5);
    delayed->SetEase(Ease::Linear).SetDelay(0.5);
    // Delay and duration are 0.5 seconds each: these 30 frames use up the delay, and the next 30
    // cover the whole movement.
    runtime.RunFrames(30, kStep);
    EXPECT_EQ(value, 0.0f);
    runtime.RunFrames(30, kStep);
    EXPECT_EQ(value, 1.0f);

    float real = 0;
    auto unscaled = runtime.Tweens().FromTo<float>(0.0f, 1.0f, [&](float v) { real = v; }, 0.5);
    unscaled->SetUpdate(true);
    // At scale 0 scaled time stands still; SetUpdate(true) is what keeps this tween moving on real
    // time.
    runtime.SetTimeScale(0.0f);
    runtime.RunFrames(30, kStep);
    EXPECT_EQ(real, 1.0f);
}

TEST_F(TweenFixture, LinkedTweenDiesWithItsObjectWithoutCallingTheSetterAgain)
{
    ObjectRef object = runtime.CreateObject("target");
    int completions = 0;
    auto tween = Make(1.0f, 1.0);
    tween->SetLink(object.Weak()).OnComplete([&] { ++completions; });
    runtime.RunFrames(10, kStep);
    float before = value;
    // The object lives until the end of the next frame, yet `value` must not change in that frame
    // either. The 60 frames exceed the 50 the tween had left.
    object->Destroy();
    runtime.RunFrames(60, kStep);
    EXPECT_EQ(value, before);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween->IsActive());
}

TEST_F(TweenFixture, VectorAndColorTweensInterpolateEveryChannel)
{
    Vector3 position{0, 0, 0};
    runtime.Tweens()
        .To<Vector3>([&] { return position; }, [&](Vector3 v) { position = v; }, Vector3{2, 4, 6}, 1.0)
        ->SetEase(Ease::Linear);
    Color color = Color::Clear();
    runtime.Tweens().FromTo<Color>(Color::Clear(), Color::White(), [&](Color c) { color = c; }, 1.0)->SetEase(Ease::Linear);
    runtime.RunFrames(30, kStep);
    EXPECT_NEAR(position.x, 1.0f, 1e-4);
    EXPECT_NEAR(position.y, 2.0f, 1e-4);
    EXPECT_NEAR(position.z, 3.0f, 1e-4);
    EXPECT_NEAR(color.a, 0.5f, 1e-4);
    EXPECT_NEAR(color.g, 0.5f, 1e-4);
}

TEST(Easing, EveryEasingStartsAtZeroAndEndsAtOne)
{
    for (Ease ease : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
                      Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InQuart, Ease::OutQuart,
                      Ease::InOutQuart, Ease::InBack, Ease::OutBack, Ease::InOutBack, Ease::OutBounce}) {
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
        // Points close to the ends catch a curve that is exact at 0 and 1 but jumps just beside
        // them.
        EXPECT_NEAR(Evaluate(ease, 0.999f), 1.0f, 0.02f);
        EXPECT_NEAR(Evaluate(ease, 0.001f), 0.0f, 0.02f);
    }
    // Back easings leave the range from 0 to 1, so the result of Evaluate must not be clamped to
    // it.
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_NEAR(Evaluate(Ease::InOutQuad, 0.5f), 0.5f, 1e-6);
}

} // namespace
