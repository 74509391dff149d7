/*
 * Builds animation tracks from JSON text and compares what they sample, store and reject with
 * expected values. Each case goes through AnimationTrack::FromJson, which either yields a track
 * whose keys are in time order or throws a Json::FieldError holding the path of the faulty field.
 * Sample then reads a value off the finished track at a given time. The last test checks the ease
 * names that a key may carry as its third element.
 */
#include "engine/animation/AnimationTrack.hpp"

#include "engine/runtime/JsonRecord.hpp"

#include <gtest/gtest.h>

#include <cmath>

using Engine::Vector3;
using Engine::Animation::AnimatedProperty;
using Engine::Animation::AnimationTrack;

namespace {

// The text must be well-formed JSON: a syntax error throws the parser's own exception, which the
// FieldError handler further down does not catch.
AnimationTrack Track(const char* json) { return AnimationTrack::FromJson(nlohmann::json::parse(json)); }

struct SampleCase {
    const char* track;
    float time;
    Vector3 expected;
};

TEST(AnimationTrackTest, SamplesInterpolateBetweenKeysAndHoldOutsideThem)
{
    const char* bounce = R"({"property": "scale", "keys": [[0, 1], [0.5, 1.2], [1, 1]]})";
    // InQuad squares the progress, so halfway to the second key gives 0.25 * 10 = 2.5. The second
    // key names no ease and runs linearly: 15 halfway between 10 and 20.
    const char* eased = R"({"property": "rotation", "keys": [[0, 0, "InQuad"], [1, 10], [2, 20]]})";
    // At exactly 0.5 the later of the two keys wins, so the sample is already 1, while 0.49 still
    // gives 0.
    const char* step = R"({"property": "alpha", "keys": [[0, 0], [0.5, 0], [0.5, 1], [1, 1]]})";
    // The keys are listed latest first, so this passes only if loading sorts them by time. The z
    // value also blends, from 1 at time 0 to 0 at time 1, because an offset without a third number
    // gets z = 0.
    const char* unsorted = R"({"property": "offset", "keys": [[1, [2, 4]], [0, [0, 0, 1]]]})";
    const char* single = R"({"property": "offset", "keys": [[0.5, [3, -1]]]})";
    const std::vector<SampleCase> cases{
        {bounce, -1, {1, 1, 1}},       {bounce, 0, {1, 1, 1}},        {bounce, 0.25f, {1.1f, 1.1f, 1}},
        {bounce, 0.5f, {1.2f, 1.2f, 1}}, {bounce, 0.75f, {1.1f, 1.1f, 1}}, {bounce, 1, {1, 1, 1}},
        {bounce, 7, {1, 1, 1}},
        // The easing of a key shapes the way to the next key only.
        {eased, 0.5f, {2.5f, 0, 0}},   {eased, 1.5f, {15, 0, 0}},
        // Two keys at one time: the value jumps there.
        {step, 0.49f, {0, 0, 0}},      {step, 0.5f, {1, 0, 0}},       {step, 0.75f, {1, 0, 0}},
        {unsorted, 0.5f, {1, 2, 0.5f}}, {single, 0, {3, -1, 0}},      {single, 9, {3, -1, 0}},
    };
    for (const SampleCase& c : cases) {
        Vector3 value = Track(c.track).Sample(c.time);
        EXPECT_NEAR(value.x, c.expected.x, 1e-5) << c.track << " at " << c.time;
        EXPECT_NEAR(value.y, c.expected.y, 1e-5) << c.track << " at " << c.time;
        EXPECT_NEAR(value.z, c.expected.z, 1e-5) << c.track << " at " << c.time;
    }
}

TEST(AnimationTrackTest, ValuesTakeTheShapeOfTheirProperty)
{
    AnimationTrack uniform = Track(R"({"target": "View/Body", "property": "scale", "keys": [[0, 2]]})");
    EXPECT_EQ(uniform.target, "View/Body");
    EXPECT_EQ(uniform.property, AnimatedProperty::Scale);
    // A single number scales x and y alike and leaves z at 1.
    EXPECT_EQ(uniform.keys[0].value, (Vector3{2, 2, 1}));
    EXPECT_EQ(Track(R"({"property": "scale", "keys": [[0, [-1, 3]]]})").keys[0].value, (Vector3{-1, 3, 1}));
    EXPECT_EQ(Track(R"({"property": "offset", "keys": [[0, [1, 2]]]})").keys[0].value, (Vector3{1, 2, 0}));
    EXPECT_EQ(Track(R"({"property": "rotation", "keys": [[0, 45]]})").keys[0].value.x, 45);
    // A track without keys samples as the zero vector at this time instead of reading a key.
    EXPECT_EQ(AnimationTrack{}.Sample(3), (Vector3{}));
    EXPECT_EQ(AnimationTrack::Neutral(AnimatedProperty::Scale), (Vector3{1, 1, 1}));
    EXPECT_EQ(AnimationTrack::Neutral(AnimatedProperty::Alpha).x, 1);
}

struct BadTrack {
    const char* json;
    const char* path;
};

TEST(AnimationTrackTest, BadTracksNameTheFieldAtFault)
{
    // Paths count from zero: keys[0][1][1] is the second number in the value of the first key. An
    // empty path means the document itself has the wrong shape.
    const std::vector<BadTrack> cases{
        {R"([1, 2])", ""},
        {R"({"keys": [[0, 1]]})", "property"},
        {R"({"property": "colour", "keys": [[0, 1]]})", "property"},
        {R"({"property": "alpha"})", "keys"},
        {R"({"property": "alpha", "keys": []})", "keys"},
        {R"({"property": "alpha", "keys": {"0": 1}})", "keys"},
        {R"({"property": "alpha", "keys": [[0, 1], 5]})", "keys[1]"},
        {R"({"property": "alpha", "keys": [[0]]})", "keys[0]"},
        {R"({"property": "alpha", "keys": [[0, 1, "Linear", 4]]})", "keys[0]"},
        {R"({"property": "alpha", "keys": [[-0.5, 1]]})", "keys[0][0]"},
        {R"({"property": "alpha", "keys": [["soon", 1]]})", "keys[0][0]"},
        {R"({"property": "offset", "keys": [[0, 1]]})", "keys[0][1]"},
        {R"({"property": "offset", "keys": [[0, [1, "up"]]]})", "keys[0][1][1]"},
        {R"({"property": "rotation", "keys": [[0, [1, 2]]]})", "keys[0][1]"},
        {R"({"property": "scale", "keys": [[0, [1, 2, 3, 4]]]})", "keys[0][1]"},
        {R"({"property": "alpha", "keys": [[0, 1, "Wobbly"]]})", "keys[0][2]"},
        {R"({"property": "alpha", "keys": [[0, 1, 3]]})", "keys[0][2]"},
        {R"({"property": 4, "keys": [[0, 1]]})", "property"},
    };
    for (const BadTrack& c : cases) {
        try {
            Track(c.json);
            // Reached only if no exception was thrown; ADD_FAILURE records the miss and lets the
            // remaining cases run.
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const Engine::Json::FieldError& error) {
            EXPECT_EQ(error.Path(), c.path) << c.json << ": " << error.Problem();
            EXPECT_FALSE(error.Problem().empty());
        }
    }
}

TEST(AnimationTrackTest, EveryEaseNameIsKnown)
{
    for (const char* name : {"Linear", "InSine", "OutSine", "InOutSine", "InQuad", "OutQuad", "InOutQuad", "InCubic",
                             "OutCubic", "InOutCubic", "InQuart", "OutQuart", "InOutQuart", "InBack", "OutBack",
                             "InOutBack", "OutBounce"}) {
        EXPECT_TRUE(Engine::EaseFromName(name).has_value()) << name;
    }
    // Ease names are matched with their exact case.
    EXPECT_FALSE(Engine::EaseFromName("outquad").has_value());
}

} // namespace
