/*
 * Plays animation clips on a small object tree and checks the events raised, the playback time and
 * the pose left on the targets. SetAnimation starts a clip and applies its first pose, Advance
 * moves time forward and raises the events it reaches, and SetPlaybackTime jumps without raising
 * anything. The first fixture drives the animator by hand and records its signals in a log. The
 * second loads animators from template files and lets the runtime's frame loop advance them, so
 * active state and time scale count as well.
 */
#include "engine/animation/Animator.hpp"

#include "engine/animation/AnimationComponents.hpp"
#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace Engine;
using Engine::Animation::AnimationClip;
using Engine::Animation::AnimationEvent;
using Engine::Animation::Animator;

namespace {

// Keeps the last opacity written to it, so a test can read what an alpha track did without drawing
// anything.
class FakeSprite : public Component, public AlphaTarget {
public:
    float Alpha() const override { return alpha; }
    void SetAlpha(float value) override { alpha = value; }
    float alpha = 1;
};

AnimationClip Clip(const char* json) { return AnimationClip::FromJson(nlohmann::json::parse(json)); }

// Steps of 1/8 s keep every playback time exact, so that "reaches its time" has one meaning.
constexpr float kStep = 0.125f;

// A unit-like object: Root (animator) / View / Body (+ Shadow below it), the sprites with an opacity.
struct AnimatorFixture : ::testing::Test {
    // Declared before the runtime, so it is built first and destroyed last, and captures messages
    // from the runtime's whole life.
    TestCommon::ConsoleCapture console;
    Runtime runtime;
    ObjectRef root = runtime.CreateObject("Unit");
    ObjectRef view = runtime.CreateObject("View", root.Get());
    ObjectRef body = runtime.CreateObject("Body", view.Get());
    ObjectRef shadow = runtime.CreateObject("Shadow", body.Get());
    FakeSprite& bodySprite = body->AddComponent<FakeSprite>();
    FakeSprite& shadowSprite = shadow->AddComponent<FakeSprite>();
    Animator& animator = root->AddComponent<Animator>();
    std::vector<std::string> log;  // "event@time" and "done:animation", in the order raised

    void SetUp() override
    {
        // The log holds the playback time the handler sees, not the time written in the event. An
        // event at 0.3 reached by a step from 0.25 to 0.375 is therefore logged as @0.375. The
        // text is cut to five characters, three of them decimals.
        animator.EventRaised.Add([this](const std::string&, const AnimationEvent& event) {
            log.push_back(event.name + "@" + std::to_string(animator.PlaybackTime()).substr(0, 5));
        });
        animator.Completed.Add([this](const std::string& name) { log.push_back("done:" + name); });
    }

    // Returns the entries gathered since the last call and leaves the log empty, so each check
    // sees only its own steps.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

TEST_F(AnimatorFixture, EachEventIsRaisedOnceByTheAdvanceThatReachesIt)
{
    animator.AddAnimation(Clip(R"({"name": "win", "duration": 1,
        "events": [{"time": 0, "name": "a"}, {"time": 0.3, "name": "b"}, {"time": 0.5, "name": "c"},
                   {"time": 1, "name": "d"}]})"));
    ASSERT_TRUE(animator.SetAnimation("win"));
    std::vector<Log> perStep;
    for (int i = 0; i < 10; ++i) {
        animator.Advance(kStep);
        perStep.push_back(Take());
    }
    // SetAnimation raises nothing itself; an event at time 0 waits for the first advance.
    EXPECT_EQ(perStep[0], (Log{"a@0.125"}));
    EXPECT_EQ(perStep[1], Log{});
    EXPECT_EQ(perStep[2], (Log{"b@0.375"}));
    EXPECT_EQ(perStep[3], (Log{"c@0.500"}));
    // The eighth step lands on 8 * 0.125 = 1, the end. The event placed there comes before the
    // completion.
    EXPECT_EQ(perStep[7], (Log{"d@1.000", "done:win"}));
    for (int i : {4, 5, 6, 8, 9}) {
        EXPECT_EQ(perStep[i], Log{}) << "step " << i;
    }
    EXPECT_TRUE(animator.IsComplete());
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 1);

    // Setting it again plays it again from the start.
    animator.SetAnimation("win");
    EXPECT_FALSE(animator.IsComplete());
    animator.Advance(5);
    // The step of 5 is clamped to the duration, and the time is moved before the handlers run.
    // That is why even the event at 0 is logged at 1.000.
    EXPECT_EQ(Take(), (Log{"a@1.000", "b@1.000", "c@1.000", "d@1.000", "done:win"}));
}

TEST_F(AnimatorFixture, LoopingAnimationRaisesItsEventsAndCompletionEveryPass)
{
    animator.AddAnimation(Clip(R"({"name": "idle", "duration": 0.5, "loop": true,
        "events": [{"time": 0, "name": "start"}, {"time": 0.25, "name": "mid"}]})"));
    animator.SetAnimation("idle");
    EXPECT_TRUE(animator.Looping());
    std::vector<Log> perStep;
    for (int i = 0; i < 8; ++i) {
        animator.Advance(kStep);
        perStep.push_back(Take());
    }
    EXPECT_EQ(perStep[0], (Log{"start@0.125"}));
    EXPECT_EQ(perStep[1], (Log{"mid@0.250"}));
    // The fourth step reaches 0.5, which counts as the end of the pass. Completion is raised, time
    // wraps to 0, and the event at 0 of the new pass follows within the same advance.
    EXPECT_EQ(perStep[3], (Log{"done:idle", "start@0.000"}));
    EXPECT_EQ(perStep[5], (Log{"mid@0.250"}));
    EXPECT_EQ(perStep[7], (Log{"done:idle", "start@0.000"}));
    EXPECT_FALSE(animator.IsComplete());

    // One long frame still passes every pass in order.
    animator.Advance(1.25f);
    // The advance starts at 0 with that pass's "start" already raised, so "mid" comes first. 1.25
    // s covers two full passes of 0.5 and half of a third, which gives two completions and three
    // "mid" events. Handlers see the final wrapped time, 0.25, for all of them.
    EXPECT_EQ(Take(), (Log{"mid@0.250", "done:idle", "start@0.250", "mid@0.250", "done:idle", "start@0.250",
                           "mid@0.250"}));
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0.25f);

    // A non-looping play of the same animation stops at its end.
    animator.SetAnimation("idle", false);
    animator.Advance(2);
    EXPECT_EQ(Take(), (Log{"start@0.500", "mid@0.500", "done:idle"}));
}

TEST_F(AnimatorFixture, SettingThePlaybackTimeJumpsOverEventsAndAppliesThePose)
{
    animator.AddAnimation(Clip(R"({"name": "walk", "duration": 1,
        "tracks": [{"target": "View/Body", "property": "offset", "keys": [[0, [0, 0]], [1, [2, 4]]]}],
        "events": [{"time": 0.25, "name": "early"}, {"time": 0.5, "name": "half"}, {"time": 0.75, "name": "late"}]})"));
    animator.SetAnimation("walk");
    animator.SetPlaybackTime(0.5f);
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0.5f);
    // The jump applies the pose at once: halfway to (2, 4) is (1, 2), with no advance in between.
    EXPECT_EQ(body->GetTransform().LocalPosition(), (Vector3{1, 2, 0}));
    EXPECT_EQ(Take(), Log{});
    animator.Advance(0.25f);
    // "early" at 0.25 was jumped over and is lost. "half" lies exactly at the jump's destination,
    // so it still counts as ahead and is raised by the next advance.
    EXPECT_EQ(Take(), (Log{"half@0.750", "late@0.750"}));

    // Back to the start: what lies ahead is raised again.
    animator.SetPlaybackTime(0);
    animator.Advance(0.25f);
    EXPECT_EQ(Take(), (Log{"early@0.250"}));

    // Past the end: clamped, and the next advance completes without the skipped events.
    animator.SetPlaybackTime(7);
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 1);
    // Jumping to the end does not complete the animation; only an advance raises Completed and
    // sets the flag.
    EXPECT_FALSE(animator.IsComplete());
    EXPECT_EQ(body->GetTransform().LocalPosition(), (Vector3{2, 4, 0}));
    animator.Advance(0.125f);
    EXPECT_EQ(Take(), (Log{"done:walk"}));

    // Negative, NaN and infinite times all fall back to 0, so none of them gets into the playback
    // time.
    for (float bad : {-3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        animator.SetPlaybackTime(bad);
        EXPECT_EQ(animator.PlaybackTime(), 0) << bad;
    }
}

TEST_F(AnimatorFixture, PlaybackTimeWrapsIntoALoopAndStartAndEndBoundARandomStart)
{
    animator.AddAnimation(Clip(R"({"name": "idle", "duration": 0.5, "loop": true})"));
    animator.SetAnimation("idle");
    animator.SetPlaybackTime(1.375f);
    // In a loop a jump past the end wraps instead of clamping: 1.375 less two passes of 0.5 leaves
    // 0.375.
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0.375f);

    const AnimationClip* current = animator.CurrentAnimation();
    ASSERT_NE(current, nullptr);
    // A random start is a fraction of the span between Start and End. With 0.3 standing for the
    // random number, 0 + 0.3 * 0.5 gives 0.15.
    float randomStart = current->Start() + 0.3f * (current->End() - current->Start());
    animator.SetPlaybackTime(randomStart);
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0.15f);
}

TEST_F(AnimatorFixture, HandlersMayStartAnotherAnimationAndTheAdvanceStopsThere)
{
    animator.AddAnimation(Clip(R"({"name": "win", "duration": 0.5, "events": [{"time": 0.5, "name": "end"}]})"));
    animator.AddAnimation(Clip(R"({"name": "idle", "duration": 1, "loop": true,
        "events": [{"time": 0, "name": "idle0"}, {"time": 0.25, "name": "idle25"}]})"));
    // Starts another animation from inside the running advance. The animator has to notice the
    // change when the handler returns and drop the rest of its step.
    animator.Completed.Add([this](const std::string& name) {
        if (name == "win") {
            animator.SetAnimation("idle");
        }
    });
    animator.SetAnimation("win");
    animator.Advance(0.75f);  // the quarter second left over is not played into "idle"
    EXPECT_EQ(Take(), (Log{"end@0.500", "done:win"}));
    EXPECT_EQ(animator.CurrentAnimation()->name, "idle");
    EXPECT_EQ(animator.PlaybackTime(), 0);
    animator.Advance(0.25f);
    // The new animation's event at 0 was not raised by the switch, so the first advance of its own
    // delivers it together with the one at 0.25.
    EXPECT_EQ(Take(), (Log{"idle0@0.250", "idle25@0.250"}));

    // A jump from an event handler ends the advance before the later events.
    animator.AddAnimation(Clip(R"({"name": "jumpy", "duration": 1,
        "events": [{"time": 0.25, "name": "jump"}, {"time": 0.5, "name": "skipped"}]})"));
    auto id = animator.EventRaised.Add([this](const std::string&, const AnimationEvent& event) {
        if (event.name == "jump") {
            // The logged time is still 0.500 because the logging handler, added earlier in SetUp,
            // runs before this one moves the time to 0.75. "skipped" at 0.5 was within reach of
            // the same advance but is dropped after the jump.
            animator.SetPlaybackTime(0.75f);
        }
    });
    animator.SetAnimation("jumpy");
    animator.Advance(0.5f);
    EXPECT_EQ(Take(), (Log{"jump@0.500"}));
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0.75f);
    animator.EventRaised.Remove(id);
}

TEST_F(AnimatorFixture, UnknownNameKeepsTheCurrentAnimationAndWarns)
{
    animator.AddAnimation(Clip(R"({"name": "idle", "duration": 1})"));
    // With no animation set before, a failed call leaves none set, so the current animation stays
    // null.
    EXPECT_FALSE(animator.SetAnimation("idle2"));
    EXPECT_EQ(animator.CurrentAnimation(), nullptr);
    animator.Advance(1);  // nothing to play: nothing happens
    // With nothing playing, a jump has no effect and is not remembered: "idle" below starts at 0
    // and stands at 0.5 after half a second.
    animator.SetPlaybackTime(0.5f);
    animator.SetAnimation("idle");
    animator.Advance(0.5f);
    EXPECT_FALSE(animator.SetAnimation("Idle"));
    EXPECT_EQ(animator.CurrentAnimation()->name, "idle");
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0.5f);
    // The two warnings come from the failed SetAnimation calls, "idle2" and "Idle", the second
    // failing on its case alone. Advancing or jumping with nothing to play adds no warning.
    ASSERT_EQ(console.Texts(LogType::Warning).size(), 2u);
    EXPECT_NE(console.Texts(LogType::Warning)[1].find("\"Idle\""), std::string::npos);
    EXPECT_EQ(animator.AnimationNames(), (std::vector<std::string>{"idle"}));
}

TEST_F(AnimatorFixture, AnEmptyAnimationRaisesItsEventsAndCompletesOnce)
{
    // Without a duration or tracks, and with its one event at 0, this clip has a length of zero.
    animator.AddAnimation(Clip(R"({"name": "none", "events": [{"time": 0, "name": "now"}]})"));
    animator.SetAnimation("none", true);  // zero length never loops
    // Even a step of zero raises the event at 0 and completes the clip, since its start is also
    // its end.
    animator.Advance(0);
    EXPECT_EQ(Take(), (Log{"now@0.000", "done:none"}));
    animator.Advance(1);
    EXPECT_EQ(Take(), Log{});
    EXPECT_TRUE(animator.IsComplete());
    // A negative or NaN step on the finished animation raises nothing.
    animator.Advance(-1);
    animator.Advance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Take(), Log{});
}

TEST_F(AnimatorFixture, PoseAddsOffsetAndRotationAndMultipliesScale)
{
    // These values, set before the animation starts, are the base that each pose is combined with.
    // Changing them after SetAnimation would test the other path, shown further down.
    body->GetTransform().SetLocalPosition({1, 2, 0});
    body->GetTransform().SetLocalRotationZ(30);
    view->GetTransform().SetLocalScale({-1, 1, 1});  // mirrored
    animator.AddAnimation(Clip(R"({"name": "hop", "duration": 1, "tracks": [
        {"target": "View/Body", "property": "offset", "keys": [[0, [0, 0]], [1, [0, 1]]]},
        {"target": "View/Body", "property": "rotation", "keys": [[0, 0], [1, 90]]},
        {"target": "View", "property": "scale", "keys": [[0, 1], [0.5, 1.2], [1, 1]]},
        {"target": "View/Body", "property": "alpha", "keys": [[0, 1], [1, 0]]}]})"));
    animator.SetAnimation("hop");
    animator.Advance(0.5f);
    // Halfway through, the offset adds 0.5 to the base y of 2, and the rotation adds 45 to the
    // base of 30.
    EXPECT_EQ(body->GetTransform().LocalPosition(), (Vector3{1, 2.5f, 0}));
    EXPECT_FLOAT_EQ(body->GetTransform().LocalRotationZ(), 75);
    // Scale multiplies the base, so the mirrored x stays negative: -1 * 1.2 = -1.2.
    EXPECT_FLOAT_EQ(view->GetTransform().LocalScale().x, -1.2f);
    EXPECT_FLOAT_EQ(view->GetTransform().LocalScale().y, 1.2f);
    EXPECT_FLOAT_EQ(view->GetTransform().LocalScale().z, 1);
    EXPECT_FLOAT_EQ(bodySprite.alpha, 0.5f);
    // The alpha track targets Body only, yet the sprite on its child gets the same opacity.
    EXPECT_FLOAT_EQ(shadowSprite.alpha, 0.5f);

    // Code that moves or mirrors a target meanwhile changes what the animation builds on.
    Vector3 moved = body->GetTransform().LocalPosition() + Vector3{3, 0, 0};
    body->GetTransform().SetLocalPosition(moved);
    Vector3 scale = view->GetTransform().LocalScale();
    view->GetTransform().SetLocalScale({-scale.x, scale.y, scale.z});
    animator.Advance(0.5f);
    // The base is now (4, 2), and the last key's offset of 1 makes y = 3. Had the posed position
    // been taken as the new base, the earlier 0.5 would have been counted twice, giving 3.5.
    EXPECT_EQ(body->GetTransform().LocalPosition(), (Vector3{4, 3, 0}));
    // Flipping x turned -1.2 into 1.2, so the base x went from -1 to 1. The last key's scale of 1
    // leaves exactly that base.
    EXPECT_EQ(view->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(body->GetTransform().LocalRotationZ(), 120);
    EXPECT_FLOAT_EQ(shadowSprite.alpha, 0);
}

TEST_F(AnimatorFixture, StartingAnotherAnimationPutsTargetsBackOnTheirBase)
{
    body->GetTransform().SetLocalPosition({1, 1, 0});
    animator.AddAnimation(Clip(R"({"name": "jump", "duration": 1, "tracks": [
        {"target": "View/Body", "property": "offset", "keys": [[0, [0, 0]], [1, [0, 2]]]},
        {"target": "View/Body", "property": "scale", "keys": [[0, 0], [1, 2]]},
        {"target": "View/Body", "property": "alpha", "keys": [[0, 0.2]]}]})"));
    animator.AddAnimation(Clip(R"({"name": "turn", "duration": 1, "tracks": [
        {"target": "View", "property": "rotation", "keys": [[0, 10], [1, 20]]}]})"));
    animator.SetAnimation("jump");
    // The base z of 1 is untouched, because a scale given as one number covers x and y only.
    EXPECT_EQ(body->GetTransform().LocalScale(), (Vector3{0, 0, 1}));  // the first pose, at once
    animator.Advance(0.5f);
    animator.SetAnimation("turn");
    // Switching takes the old animation's pose off again, so the offset of 1 reached halfway does
    // not stay behind.
    EXPECT_EQ(body->GetTransform().LocalPosition(), (Vector3{1, 1, 0}));
    // The first pose multiplied the scale by 0, and a base cannot be found by dividing that out
    // again. It must be kept apart from the posed value for (1, 1, 1) to come back.
    EXPECT_EQ(body->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(view->GetTransform().LocalRotationZ(), 10);
    EXPECT_FLOAT_EQ(bodySprite.alpha, 0.2f);  // opacity is set outright and stays
    animator.SetAnimation("jump");
    // "jump" has no track for View, but the rotation that "turn" left there is still removed.
    EXPECT_FLOAT_EQ(view->GetTransform().LocalRotationZ(), 0);
}

TEST_F(AnimatorFixture, MissingTargetIsReportedOnceAndTheOtherTracksStillPlay)
{
    // An empty target path means the object that holds the animator, so the second track moves
    // Root itself.
    animator.AddAnimation(Clip(R"({"name": "a", "duration": 1, "tracks": [
        {"target": "View/Legs", "property": "offset", "keys": [[0, [0, 0]], [1, [1, 1]]]},
        {"target": "", "property": "offset", "keys": [[0, [0, 0]], [1, [5, 0]]]}]})"));
    animator.SetAnimation("a");
    animator.Advance(0.5f);
    animator.Advance(0.5f);
    EXPECT_EQ(root->GetTransform().LocalPosition(), (Vector3{5, 0, 0}));
    // Three poses were applied, one by SetAnimation and two by the advances, but the missing path
    // is warned about once.
    ASSERT_EQ(console.Texts(LogType::Warning).size(), 1u);
    EXPECT_NE(console.Texts(LogType::Warning)[0].find("View/Legs"), std::string::npos);

    // An object that appears at the path later is animated from then on.
    ObjectRef legs = runtime.CreateObject("Legs", view.Get());
    // A path that failed before is looked up again when a pose is applied, so the new object is
    // found without restarting the animation.
    animator.SetPlaybackTime(0.5f);
    EXPECT_EQ(legs->GetTransform().LocalPosition(), (Vector3{0.5f, 0.5f, 0}));
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    // The templates live in a subfolder that the temporary directory does not have yet, and
    // opening a file stream does not create folders.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before a runtime reads it.
    std::ofstream(path) << text;
}

// A bush: the picture, and below it an opening animation that is inactive until the bush opens.
struct AnimatorTemplateFixture : ::testing::Test {
    TestCommon::TempDir assets;
    TestCommon::ConsoleCapture console;
    // Declared last and so destroyed first, while the asset folder and the console capture still
    // exist.
    std::unique_ptr<Runtime> runtime;

    void SetUp() override
    {
        // Only the first of the three animations is usable: "broken" names an unknown property,
        // and the last repeats the name "open". Both must be reported without costing the good
        // one.
        Write(assets / "skins/Bush.template.json", R"({"name": "Bush", "children": [
            {"name": "Visual", "components": [{"type": "FakeSprite"}]},
            {"name": "Discover", "active": false, "components": [{"type": "Animator", "default": "open",
                "animations": [
                    {"name": "open", "duration": 0.5,
                     "tracks": [{"target": "Leaves", "property": "scale", "keys": [[0, 1], [0.5, 0, "InQuad"]]},
                                {"target": "Leaves", "property": "alpha", "keys": [[0, 1], [0.5, 0]]}],
                     "events": [{"time": 0.2, "name": "reveal"}]},
                    {"name": "broken", "tracks": [{"property": "glow", "keys": [[0, 1]]}]},
                    {"name": "open", "duration": 9}]}],
             "children": [{"name": "Leaves", "components": [{"type": "FakeSprite"}]}]}]})");
        // Two faults in one component: "animations" is an object where a list is expected, and
        // "default" names an animation that does not exist.
        Write(assets / "skins/Odd.template.json", R"({"name": "Odd", "components": [
            {"type": "Animator", "animations": {"name": "x"}, "default": "missing"}]})");
        // Made after the files are written, because the resources index their roots when the
        // runtime is created. The component types are registered before any template that names
        // them is instantiated.
        runtime = std::make_unique<Runtime>(RuntimeSettings{.assetRoots = {assets.Path()}});
        Engine::Animation::RegisterComponents(runtime->Components());
        runtime->Components().Register<FakeSprite>("FakeSprite");
    }

    // Looks through errors only: faulty template fields are logged as errors, while unknown names
    // and missing targets at play time are warnings.
    bool Reported(const std::string& part) const
    {
        for (const std::string& text : console.Texts(LogType::Error)) {
            if (text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(AnimatorTemplateFixture, TemplateAnimatorPlaysItsDefaultAndRaisesEventsThroughTheFrameLoop)
{
    ObjectRef bush = runtime->Instantiate("Bush");
    ASSERT_TRUE(bush);
    GameObject* visual = bush->FindByPath("Visual");
    GameObject* discover = bush->FindByPath("Discover");
    ASSERT_NE(discover, nullptr);
    auto* animator = discover->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->AnimationNames(), (std::vector<std::string>{"open"}));
    // An end of 0.5 shows that the first "open" was kept and the later one, lasting 9, was
    // dropped.
    EXPECT_FLOAT_EQ(animator->FindAnimation("open")->End(), 0.5f);
    EXPECT_TRUE(Reported("animations[1].tracks[0].property"));
    EXPECT_TRUE(Reported("animations[2].name"));
    // The default animation is already set although its object is still inactive.
    ASSERT_NE(animator->CurrentAnimation(), nullptr);

    // Opening: reveal at the first event, put away when the animation completes.
    std::vector<std::int64_t> revealFrames;
    animator->EventRaised.Add([&](const std::string&, const AnimationEvent&) {
        visual->SetActive(false);
        revealFrames.push_back(runtime->GetTime().frameCount);
    });
    // Switching the object off from its own Completed handler also ends further advances, since an
    // inactive animator does not move.
    animator->Completed.Add([&](const std::string&) { discover->SetActive(false); });

    runtime->RunFrames(3, 0.1);  // inactive: the animation waits
    EXPECT_EQ(animator->PlaybackTime(), 0);
    discover->SetActive(true);
    const std::int64_t opened = runtime->GetTime().frameCount;
    runtime->RunFrames(10, 0.1);
    // Frames of 0.1 s reach 0.1 and then 0.2, so the event at 0.2 falls in the second frame after
    // the object was switched on. A single entry shows it was raised once.
    EXPECT_EQ(revealFrames, (std::vector<std::int64_t>{opened + 2}));
    EXPECT_FALSE(visual->ActiveSelf());
    EXPECT_FALSE(discover->ActiveSelf());
    EXPECT_TRUE(animator->IsComplete());
    GameObject* leaves = discover->FindByPath("Leaves");
    // The final pose stays on the target after completion and deactivation. The ease on the last
    // key changes nothing, as there is no further key to move to.
    EXPECT_NEAR(leaves->GetTransform().LocalScale().x, 0, 1e-6);
    EXPECT_NEAR(leaves->GetComponent<FakeSprite>()->alpha, 0, 1e-6);
}

TEST_F(AnimatorTemplateFixture, AnimatorFollowsTheGameTimeScale)
{
    ObjectRef bush = runtime->Instantiate("Bush");
    GameObject* discover = bush->FindByPath("Discover");
    discover->SetActive(true);
    runtime->RunFrames(1, 0.1);
    runtime->SetTimeScale(0.5f);
    runtime->RunFrames(2, 0.1);
    // One frame at full speed adds 0.1, and two at half speed add 0.05 each, which makes 0.2. With
    // a scale of 0 the time then stands still.
    EXPECT_NEAR(discover->GetComponent<Animator>()->PlaybackTime(), 0.2f, 1e-6);
    runtime->SetTimeScale(0);
    runtime->RunFrames(2, 0.1);
    EXPECT_NEAR(discover->GetComponent<Animator>()->PlaybackTime(), 0.2f, 1e-6);
}

TEST_F(AnimatorTemplateFixture, BadFieldsAreReportedAndLeaveAnEmptyAnimator)
{
    ObjectRef odd = runtime->Instantiate("Odd");
    // Bad component fields do not fail the template: the object and its animator are still made,
    // just without animations.
    ASSERT_TRUE(odd);
    auto* animator = odd->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->AnimationNames().empty());
    EXPECT_EQ(animator->CurrentAnimation(), nullptr);
    EXPECT_TRUE(Reported("field animations"));
    EXPECT_TRUE(Reported("field default"));
    // Runs frames over an animator that has nothing to play, which must pass without a current
    // animation.
    runtime->RunFrames(2, 0.1);
}

} // namespace
