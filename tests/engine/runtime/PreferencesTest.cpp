#include "engine/runtime/Console.hpp"
#include "engine/runtime/Preferences.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using Engine::Preferences;

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Preferences, ValuesAndTypesByKey)
{
    TestCommon::TempDir dir;
    Preferences prefs(dir / "prefs.json");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(prefs.GetInt("a", 7), 7);
    prefs.SetInt("a", 3);
    prefs.SetString("s", "text");
    EXPECT_EQ(prefs.GetInt("a"), 3);
    EXPECT_EQ(prefs.GetString("s"), "text");
    EXPECT_EQ(prefs.GetInt("s", -1), -1) << "a text is not an integer";
    prefs.SetString("a", "now text");
    EXPECT_EQ(prefs.GetInt("a", -1), -1);
    prefs.DeleteKey("a");
    EXPECT_FALSE(prefs.HasKey("a"));
}

TEST(Preferences, RoundTripAcrossTwoProcesses)
{
    TestCommon::TempDir dir;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Preferences prefs(dir / "prefs.json");
        prefs.SetInt("CurLevelIdx", 12);
        prefs.SetString("Localization", "Русский");
        _exit(prefs.Save() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Preferences prefs(dir / "prefs.json");
    EXPECT_EQ(prefs.GetInt("CurLevelIdx"), 12);
    EXPECT_EQ(prefs.GetString("Localization"), "Русский");
}

TEST(Preferences, UnsavedChangesAreNotWritten)
{
    TestCommon::TempDir dir;
    {
        Preferences prefs(dir / "prefs.json");
        prefs.SetInt("a", 1);
        prefs.Save();
        prefs.SetInt("a", 2);
    }
    Preferences again(dir / "prefs.json");
    EXPECT_EQ(again.GetInt("a"), 1);
}

struct DamagedCase {
    const char* content;
    const char* name;
};

class DamagedPreferences : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPreferences, ReadAsEmptyAreKeptAsideAndAWarningSaysSo)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    std::ofstream(dir / "prefs.json") << GetParam().content;
    Preferences prefs(dir / "prefs.json");
    auto warnings = console.Texts(Engine::LogType::Warning);
    EXPECT_FALSE(prefs.HasKey("a"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("damaged"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "prefs.json.damaged"), GetParam().content);
    prefs.SetInt("a", 5);
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(dir / "prefs.json").GetInt("a"), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPreferences,
                         ::testing::Values(DamagedCase{"{\"a\": 1", "Truncated"}, DamagedCase{"\x01\x02garbage", "Binary"},
                                           DamagedCase{"[1, 2]", "NotAnObject"}, DamagedCase{"", "Empty"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Preferences, ValueOfAnUnexpectedTypeIsSkippedNotTheWholeFile)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    // "e" is only representable as an unsigned 64-bit number; it must not wrap to -1.
    std::ofstream(dir / "prefs.json") << R"({"a": 1, "b": [1], "c": 1.5, "d": 99999999999, "e": 18446744073709551615})";
    Preferences prefs(dir / "prefs.json");
    EXPECT_EQ(prefs.GetInt("a"), 1);
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
    EXPECT_FALSE(prefs.HasKey("d"));
    EXPECT_FALSE(prefs.HasKey("e")) << prefs.GetInt("e");
}

// A child saves large, self-checking contents in a loop and is killed at varying moments; whatever is on
// disk afterwards must be one complete save.
TEST(Preferences, SaveKilledMidwayLeavesTheOldOrTheNewContentNeverATornFile)
{
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    {
        Preferences prefs(file);
        prefs.SetInt("generation", 0);
        prefs.SetString("payload", std::string(200000, 'a'));
        ASSERT_TRUE(prefs.Save());
    }
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Engine::Console::SetDefaultOutput(false);
            Preferences prefs(file);
            for (int generation = 1;; ++generation) {
                prefs.SetInt("generation", generation);
                prefs.SetString("payload", std::string(200000, static_cast<char>('a' + generation % 26)));
                prefs.Save();
            }
        }
        usleep(2000 + round * 1500);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        TestCommon::ConsoleCapture console;
        Preferences prefs(file);
        ASSERT_TRUE(console.All().empty()) << "round " << round << ": " << console.All().front().text;
        int generation = prefs.GetInt("generation", -1);
        std::string payload = prefs.GetString("payload");
        ASSERT_GE(generation, 0);
        ASSERT_EQ(payload.size(), 200000u);
        EXPECT_EQ(payload, std::string(200000, static_cast<char>('a' + generation % 26)));
    }
}

} // namespace
