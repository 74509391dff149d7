/*
 * Runs tweens on sprites and transforms in a bare runtime without a window, advancing time in
 * fixed steps. The tests follow a tween through its life: it reaches its end value, it stops when
 * its object is destroyed, and it is refused when the component has nothing to fade.
 */
#include "RenderTestScene.hpp"

#include "engine/render/RenderTweens.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Engine;
using namespace Engine::Render;

namespace {

constexpr double kStep = 1.0 / 60.0;

// A component without opacity, for the refusal test.
struct Plain : Component {};

TEST(RenderTweens, FadesAndTransformTweensReachTheirEndValues)
{
    Runtime runtime;
    ObjectRef object = runtime.CreateObject("Sprite");
    auto& sprite = object->AddComponent<SpriteRenderer>();
    Transform& transform = object->GetTransform();

    // Linear, so that the value halfway through can be foretold; the other tweens are checked only
    // after their end.
    TweenAlpha(sprite, 0, 0.5)->SetEase(Ease::Linear);
    TweenLocalScale(transform, {1.2f, 1.2f, 1}, 0.5);
    TweenPosition(transform, {3, 4, 0}, 1.0);
    TweenLocalRotation(transform, 90, 1.0);
    TweenSize(sprite, {2, 0.5f}, 1.0);
    auto& tinted = runtime.CreateObject("Tinted")->AddComponent<SpriteRenderer>();
    TweenColor(tinted, {0, 1, 0, 0}, 2.0);
    // 15 steps are 0.25 s, half of the fade's 0.5 s, so alpha has gone from 1 to 0.5.
    runtime.RunFrames(15, kStep);
    EXPECT_NEAR(sprite.Alpha(), 0.5f, 1e-3);
    // 135 steps in all are 2.25 s, past the longest tween of 2 s. The exact comparisons require a
    // finished tween to set its end value itself, not one that is merely close.
    runtime.RunFrames(120, kStep);
    EXPECT_EQ(transform.LocalScale(), (Vector3{1.2f, 1.2f, 1}));
    EXPECT_EQ(transform.Position(), (Vector3{3, 4, 0}));
    EXPECT_EQ(transform.LocalRotationZ(), 90);
    EXPECT_EQ(sprite.Size(), (Vector2{2, 0.5f}));
    EXPECT_EQ(tinted.GetColor(), (Color{0, 1, 0, 0}));
    EXPECT_EQ(sprite.Alpha(), 0);
}

TEST(RenderTweens, ATweenEndsWithTheObjectItChanges)
{
    Runtime runtime;
    ObjectRef object = runtime.CreateObject("Sprite");
    auto& sprite = object->AddComponent<SpriteRenderer>();
    auto fade = TweenAlpha(sprite, 0, 1.0);
    auto grow = TweenLocalScale(object->GetTransform(), {2, 2, 2}, 1.0);
    runtime.RunFrames(5, kStep);
    object->Destroy();
    // The tweens get further frames after the object is gone, and these must neither touch it nor
    // keep them running.
    runtime.RunFrames(5, kStep);
    EXPECT_FALSE(fade->IsActive());
    EXPECT_FALSE(grow->IsActive());
    // Cut short is not the same as finished: the tween is inactive but does not count as complete.
    EXPECT_FALSE(fade->IsComplete());
    EXPECT_EQ(runtime.Tweens().Count(), 0u);
}

TEST(RenderTweens, FadingSomethingWithoutOpacityIsRefused)
{
    Runtime runtime;
    auto& plain = runtime.CreateObject("Plain")->AddComponent<Plain>();
    EXPECT_THROW(TweenAlpha(plain, 0, 1.0), std::invalid_argument);
    // The refusal comes before anything is registered, so no half-made tween stays behind.
    EXPECT_EQ(runtime.Tweens().Count(), 0u);
}

} // namespace
