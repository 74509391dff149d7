/*
 * Stores a window's place, size and fullscreen state in the preferences, damages some of the keys
 * and checks what is read back. Each case starts from a complete, usable memory and changes it
 * through its store function. Size, position and fullscreen are judged as separate groups, so a
 * bad value in one must not cost the others.
 */
#include "app/WindowMemory.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "engine/runtime/Preferences.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Engine::Preferences;

// Width and height share one flag because they are kept or dropped together, as are the two
// coordinates of the position.
struct StoredCase {
    std::string name;
    std::function<void(Preferences&)> store;
    bool hasSize;
    bool hasPosition;
    bool fullscreen;
    int warnings;
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class StoredWindow : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredWindow, UsableValuesAreTakenAndEachBadGroupIsLeftOutWithOneWarning)
{
    const StoredCase& c = GetParam();
    TestCommon::TempDir dir;
    Preferences prefs(dir / "prefs.json");
    StoreWindowMemory(prefs, {120, -40, 600, 900}, false);
    // Runs after the good values were stored, so the keys a case does not touch stay usable.
    c.store(prefs);
    // Starts capturing only now, so the count below holds the warnings of reading alone.
    TestCommon::ConsoleCapture console;
    WindowMemory memory = ReadWindowMemory(prefs);
    EXPECT_EQ(memory.width.has_value(), c.hasSize);
    EXPECT_EQ(memory.height.has_value(), c.hasSize);
    if (c.hasSize) {
        EXPECT_EQ(*memory.width, 600);
        EXPECT_EQ(*memory.height, 900);
    }
    ASSERT_EQ(memory.position.has_value(), c.hasPosition);
    if (c.hasPosition) {
        EXPECT_EQ(memory.position->x, 120);
        EXPECT_EQ(memory.position->y, -40);
    }
    EXPECT_EQ(memory.fullscreen, c.fullscreen);
    EXPECT_EQ(static_cast<int>(console.Texts(Engine::LogType::Warning).size()), c.warnings);
}

// A group that is missing as a whole gives no warning, as in "nothing_stored", but half a group
// does. In "width_as_text" the good height of 900 is dropped along with the width, while the
// position stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredWindow,
    testing::Values(
        StoredCase{"as_stored", [](Preferences&) {}, true, true, false, 0},
        StoredCase{"fullscreen", [](Preferences& p) { p.SetInt("WindowFullscreen", 1); }, true, true, true, 0},
        StoredCase{"nothing_stored", [](Preferences& p) { p.DeleteAll(); }, false, false, false, 0},
        StoredCase{"width_as_text", [](Preferences& p) { p.SetString("WindowWidth", "wide"); }, false, true, false, 1},
        StoredCase{"zero_height", [](Preferences& p) { p.SetInt("WindowHeight", 0); }, false, true, false, 1},
        StoredCase{"huge_width", [](Preferences& p) { p.SetInt("WindowWidth", 1000000); }, false, true, false, 1},
        StoredCase{"half_a_size", [](Preferences& p) { p.DeleteKey("WindowHeight"); }, false, true, false, 1},
        StoredCase{"far_off_any_desktop", [](Preferences& p) { p.SetInt("WindowX", -2000000); }, true, false, false, 1},
        StoredCase{"half_a_position", [](Preferences& p) { p.DeleteKey("WindowY"); }, true, false, false, 1},
        StoredCase{"fullscreen_neither_0_nor_1", [](Preferences& p) { p.SetInt("WindowFullscreen", 7); }, true, true,
                   false, 1},
        StoredCase{"everything_damaged",
                   [](Preferences& p) {
                       p.SetString("WindowX", "");
                       // One damaged key in each of the three groups makes three warnings, not one
                       // per key read.
                       p.SetInt("WindowWidth", -5);
                       p.SetString("WindowFullscreen", "yes");
                   },
                   false, false, false, 3}),
    [](const testing::TestParamInfo<StoredCase>& param) { return param.param.name; });

TEST(StoredWindow, TheWarningNamesTheKeysAndTheirValues)
{
    TestCommon::TempDir dir;
    Preferences prefs(dir / "prefs.json");
    prefs.SetString("WindowWidth", "wide");
    prefs.SetInt("WindowHeight", 900);
    TestCommon::ConsoleCapture console;
    ReadWindowMemory(prefs);
    auto warnings = console.Texts(Engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("WindowWidth \"wide\""), std::string::npos) << warnings[0];
    // The height is usable by itself, but the pair is refused together, so the warning names both.
    EXPECT_NE(warnings[0].find("WindowHeight 900"), std::string::npos) << warnings[0];
}

TEST(StoredWindow, TheGameKeysAreLeftAlone)
{
    TestCommon::TempDir dir;
    Preferences prefs(dir / "prefs.json");
    prefs.SetInt("CurLevelIdx", 4);
    StoreWindowMemory(prefs, {1, 2, 3, 4}, true);
    EXPECT_EQ(prefs.GetInt("CurLevelIdx"), 4);
    for (const auto& [key, value] : prefs.Entries()) {
        // Searching backwards from position 0 can only match at the start, which makes this a test
        // for the prefix.
        EXPECT_TRUE(key == "CurLevelIdx" || key.rfind("Window", 0) == 0) << key;
    }
    // Five window keys, for x, y, width, height and fullscreen, plus the game's own key.
    EXPECT_EQ(prefs.Entries().size(), 6u);
}

} // namespace
