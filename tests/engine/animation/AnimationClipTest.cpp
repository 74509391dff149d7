/*
 * Pins down how AnimationClip reads JSON and how Normalize tidies a clip assembled in code. Both
 * ways must end in the same shape: keys and events sorted by time, and a target of "." stored as
 * an empty string. Bad input must raise a FieldError whose path leads to the offending value.
 */
#include "engine/animation/AnimationClip.hpp"

#include "engine/runtime/JsonRecord.hpp"

#include <gtest/gtest.h>

using Engine::Animation::AnimationClip;

namespace {

// The text must be well-formed JSON even in the failure cases: a syntax error would throw the
// parser's own exception, not the FieldError they expect.
AnimationClip Clip(const char* json) { return AnimationClip::FromJson(nlohmann::json::parse(json)); }

TEST(AnimationClipTest, ReadsTracksAndEventsInTimeOrder)
{
    // The second track lists its key at 1 before the one at 0, and the events come as 0.9, 0.4,
    // 0.4, so the checks below pass only if both are sorted.
    AnimationClip clip = Clip(R"({"name": "win", "duration": 1.5, "loop": true,
        "tracks": [{"property": "scale", "keys": [[0, 1], [0.5, 1.2], [1, 1]]},
                   {"target": ".", "property": "alpha", "keys": [[1, 0], [0, 1]]}],
        "events": [{"time": 0.9, "name": "late"}, {"time": 0.4, "name": "open"}, {"time": 0.4, "name": "open2"}]})");
    EXPECT_EQ(clip.name, "win");
    EXPECT_FLOAT_EQ(clip.Start(), 0);
    EXPECT_FLOAT_EQ(clip.End(), 1.5f);
    EXPECT_TRUE(clip.loop);
    ASSERT_EQ(clip.tracks.size(), 2u);
    EXPECT_EQ(clip.tracks[1].target, "");
    EXPECT_FLOAT_EQ(clip.tracks[1].keys[0].time, 0);
    ASSERT_EQ(clip.events.size(), 3u);
    // "open" and "open2" share the time 0.4 and must keep their order from the JSON, so the sort
    // has to be stable.
    EXPECT_EQ(clip.events[0].name, "open");
    EXPECT_EQ(clip.events[1].name, "open2");
    EXPECT_EQ(clip.events[2].name, "late");
}

TEST(AnimationClipTest, DurationDefaultsToTheLatestKeyOrEvent)
{
    // The key at 0.7 lies later than the event at 0.2, so it sets the duration; in the next clip
    // the event at 2 does so alone.
    EXPECT_FLOAT_EQ(Clip(R"({"name": "a", "tracks": [{"property": "alpha", "keys": [[0.7, 1]]}],
                             "events": [{"time": 0.2, "name": "e"}]})").duration, 0.7f);
    EXPECT_FLOAT_EQ(Clip(R"({"name": "a", "events": [{"time": 2, "name": "e"}]})").duration, 2);
    AnimationClip empty = Clip(R"({"name": "nothing"})");
    EXPECT_FLOAT_EQ(empty.duration, 0);
    EXPECT_TRUE(empty.tracks.empty());
    EXPECT_FALSE(empty.loop);
}

TEST(AnimationClipTest, BadAnimationsNameTheFieldAtFault)
{
    // Each pair is a clip and the path its error must carry. An empty path means the root itself,
    // and indexes count from zero: tracks[1].keys[0][1] is the value in the first key of the
    // second track. A key or event at 0.6 in a clip of 0.5 is blamed on the duration, not on the
    // late entry.
    const std::vector<std::pair<const char*, const char*>> cases{
        {R"("win")", ""},
        {R"({"duration": 1})", "name"},
        {R"({"name": 3})", "name"},
        {R"({"name": "a", "duration": -1})", "duration"},
        {R"({"name": "a", "duration": "long"})", "duration"},
        {R"({"name": "a", "loop": "yes"})", "loop"},
        {R"({"name": "a", "duration": 0.5, "tracks": [{"property": "alpha", "keys": [[0.6, 1]]}]})", "duration"},
        {R"({"name": "a", "duration": 0.5, "events": [{"time": 0.6, "name": "x"}]})", "duration"},
        {R"({"name": "a", "tracks": {"property": "alpha"}})", "tracks"},
        {R"({"name": "a", "tracks": [{"property": "alpha", "keys": [[0, 1]]}, {"property": "alpha", "keys": [[0, "x"]]}]})",
         "tracks[1].keys[0][1]"},
        {R"({"name": "a", "events": [{"name": "x"}]})", "events[0].time"},
        {R"({"name": "a", "events": [{"time": -1, "name": "x"}]})", "events[0].time"},
        {R"({"name": "a", "events": [{"time": 0, "name": 5}]})", "events[0].name"},
        {R"({"name": "a", "events": [7]})", "events[0]"},
    };
    for (const auto& [json, path] : cases) {
        try {
            Clip(json);
            // Does not stop the loop, so one wrongly accepted clip still lets the remaining cases
            // run.
            ADD_FAILURE() << json << " was accepted";
        } catch (const Engine::Json::FieldError& error) {
            EXPECT_EQ(error.Path(), path) << json << ": " << error.Problem();
        }
    }
}

TEST(AnimationClipTest, NormalizeOrdersWhatCodeBuilt)
{
    // Filling the fields directly skips FromJson, so nothing is in order until Normalize runs: the
    // duration of -2 is raised to 0, and the event at 0.1 and the key at 0 move to the front.
    AnimationClip clip;
    clip.name = "code";
    clip.duration = -2;
    clip.events = {{0.8f, "b"}, {0.1f, "a"}};
    clip.tracks.push_back({".", Engine::Animation::AnimatedProperty::Alpha, {{1, {0, 0, 0}}, {0, {1, 0, 0}}}});
    clip.Normalize();
    EXPECT_EQ(clip.duration, 0);
    EXPECT_EQ(clip.events[0].name, "a");
    EXPECT_EQ(clip.tracks[0].target, "");
    EXPECT_EQ(clip.tracks[0].keys[0].time, 0);
}

} // namespace
