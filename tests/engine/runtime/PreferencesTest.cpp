#include "engine/runtime/Console.hpp"
#include "engine/runtime/Preferences.hpp"

#include "common/ForkedChild.hpp"
#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Two changes that belong together are saved apart: a kill between the saves stores the first only. In a batch
// the saves wait for its end, the inner batch of two nested ones saves nothing, and the outer one saves once.
TEST(Preferences, SavesInABatchReachTheFileTogetherWhenItEnds)
{
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    Preferences prefs(file);
    prefs.SetInt("CurLevelIdx", 1);
    prefs.SetInt("LevelIdxToPlay", 1);
    ASSERT_TRUE(prefs.Save());
    {
        Preferences::Batch outer(prefs);
        prefs.SetInt("CurLevelIdx", 2);
        EXPECT_TRUE(prefs.Save());
        {
            Preferences::Batch inner(prefs);
            prefs.SetInt("LevelIdxToPlay", 2);
            prefs.Save();
        }
        EXPECT_EQ(Preferences(file).GetInt("CurLevelIdx"), 1) << "saved before the batch ended";
        EXPECT_EQ(Preferences(file).GetInt("LevelIdxToPlay"), 1) << "saved when the inner batch ended";
    }
    Preferences after(file);
    EXPECT_EQ(after.GetInt("CurLevelIdx"), 2);
    EXPECT_EQ(after.GetInt("LevelIdxToPlay"), 2);
}

TEST(Preferences, ABatchWithoutASaveWritesNothing)
{
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    Preferences prefs(file);
    {
        Preferences::Batch batch(prefs);
        prefs.SetInt("a", 1);
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "changes stay in memory until a save is asked for";
}

// On a disk that takes no save every change fails the same way; a message per change would bury the console.
TEST(Preferences, SavesThatKeepFailingSayItOnceUntilOneWorks)
{
    TestCommon::TempDir dir;
    const auto folder = dir / "data";
    Preferences prefs(folder / "prefs.json");
    // A file where the folder should be fails every save the same way, root or not.
    std::ofstream(folder) << "in the way";
    TestCommon::ConsoleCapture console;
    for (int value = 1; value <= 3; ++value) {
        prefs.SetInt("a", value);
        EXPECT_FALSE(prefs.Save());
    }
    std::vector<std::string> errors = console.Texts(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("preferences cannot be saved to " + (folder / "prefs.json").string()), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("plays on"), std::string::npos) << errors[0];

    std::filesystem::remove(folder);
    console.Clear();
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(folder / "prefs.json").GetInt("a"), 3) << "the changes made while saves failed";
    ASSERT_EQ(console.Texts(Engine::LogType::Log).size(), 1u) << "a word that saving works again";

    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "in the way again";
    prefs.SetInt("a", 4);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(console.Texts(Engine::LogType::Error).size(), 1u) << "a new failure after a save that worked";
}

struct DamagedCase {
    std::string content;
    const char* name;
    const char* reason;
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
    EXPECT_NE(warnings[0].find(std::string("is damaged (") + GetParam().reason), std::string::npos) << warnings[0];
    EXPECT_EQ(ReadFile(dir / "prefs.json.damaged"), GetParam().content);
    prefs.SetInt("a", 5);
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(dir / "prefs.json").GetInt("a"), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPreferences,
                         ::testing::Values(DamagedCase{"{\"a\": 1", "Truncated", "invalid JSON at line 1, column 8"},
                                           DamagedCase{"\x01\x02garbage", "Binary", "invalid JSON at line 1, column 1"},
                                           DamagedCase{"[1, 2]", "NotAnObject", "not a JSON object"},
                                           DamagedCase{"", "Empty", "invalid JSON"},
                                           // Ours are flat; a text nested this deeply is not one the game wrote.
                                           DamagedCase{"{\"a\": 1, \"b\": " + std::string(100000, '[') +
                                                           std::string(100000, ']') + "}",
                                                       "NestedTooDeeply", "invalid JSON: arrays and objects nest"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Preferences, ValueOfAnUnexpectedTypeIsSkippedNotTheWholeFile)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    std::ofstream(dir / "prefs.json") << R"({"a": 1, "b": [1], "c": 1.5, "d": 99999999999})";
    Preferences prefs(dir / "prefs.json");
    EXPECT_EQ(prefs.GetInt("a"), 1);
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
    EXPECT_FALSE(prefs.HasKey("d"));
}

TEST(Preferences, IntegersOutsideThe32BitRangeAreIgnoredWithAWarningThatSaysSo)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    std::ofstream(dir / "prefs.json") << R"({"max": 2147483647, "min": -2147483648, "above": 2147483648,
        "below": -2147483649, "huge": 18446744073709551615, "negativeHuge": -9223372036854775808})";
    Preferences prefs(dir / "prefs.json");
    EXPECT_EQ(prefs.GetInt("max"), 2147483647);
    EXPECT_EQ(prefs.GetInt("min"), -2147483647 - 1);
    auto warnings = console.Texts(Engine::LogType::Warning);
    EXPECT_EQ(warnings.size(), 4u);
    for (const char* key : {"above", "below", "huge", "negativeHuge"}) {
        EXPECT_FALSE(prefs.HasKey(key)) << key << " reads as " << prefs.GetInt(key);
        std::string quoted = "\"";
        quoted.append(key).append("\"");
        bool named = false;
        for (const std::string& warning : warnings) {
            named = named || (warning.find(quoted) != std::string::npos &&
                              warning.find("does not fit a 32-bit integer") != std::string::npos);
        }
        EXPECT_TRUE(named) << key;
    }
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

// A save cut short by a kill leaves its temporary file behind, named after its process, and every later run
// killed in a save adds one more. Loading removes those no save holds: of processes that are gone, and of live
// ones that got the number of a writer who died (numbers are reused soon on a busy machine). One that a save in
// progress holds stays, and so do the temporaries of other files.
TEST(Preferences, LoadingRemovesTheTemporariesOfSavesCutShortAndOnlyThose)
{
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    std::ofstream(file) << R"({"CurLevelIdx": 4})";
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    const auto dead = dir / ("prefs.json.tmp" + std::to_string(gone));
    const auto reused = dir / ("prefs.json.tmp" + std::to_string(getpid()));
    // Process 1 lives as long as the system: its number on a file just made is a save about to take its lock.
    const auto inTheMaking = dir / "prefs.json.tmp1";
    const auto otherFile = dir / ("device-id.tmp" + std::to_string(gone));
    const auto notATemporary = dir / "prefs.json.tmpfile";
    for (const auto& path : {dead, reused, inTheMaking, otherFile, notATemporary}) {
        std::ofstream(path) << R"({"CurLevelIdx": 0)";
    }
    // Left by a writer who died a minute ago.
    const timespec minuteAgo[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, reused.c_str(), minuteAgo, 0), 0);

    // A saving process: it holds its temporary file's lock while it writes.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t saving = fork();
    ASSERT_GE(saving, 0);
    if (saving == 0) {
        const std::string own = (dir / ("prefs.json.tmp" + std::to_string(getpid()))).string();
        const int fd = open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        (void)!write(ready[1], locked ? "y" : "n", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    close(ready[0]);
    const auto live = dir / ("prefs.json.tmp" + std::to_string(saving));

    Preferences prefs(file);
    kill(saving, SIGKILL);
    waitpid(saving, nullptr, 0);
    ASSERT_EQ(locked, 'y');
    EXPECT_EQ(prefs.GetInt("CurLevelIdx"), 4);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_FALSE(std::filesystem::exists(reused)) << "named after a live process that is not saving";
    EXPECT_TRUE(std::filesystem::exists(inTheMaking)) << "just made, by a live process that may lock it yet";
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(otherFile));
    EXPECT_TRUE(std::filesystem::exists(notATemporary));
}

// A save locks its temporary file from its creation until it is renamed into place, so that a load in another
// process meanwhile leaves it alone: a save whose file was taken would fail.
TEST(Preferences, AFileBeingSavedIsNotTakenForTheTemporaryOfASaveCutShort)
{
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        Engine::Console::SetDefaultOutput(false);
        Preferences prefs(file);
        int failed = 0;
        for (int generation = 1; generation <= 1000; ++generation) {
            prefs.SetInt("generation", generation);
            failed += prefs.Save() ? 0 : 1;
        }
        _exit(std::min(failed, 100));
    }
    TestCommon::ConsoleCapture console;
    int status = 0;
    int loads = 0;
    while (waitpid(saver, &status, WNOHANG) == 0) {
        Preferences reader(file);
        ++loads;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed while " << loads << " loads ran beside them";
}

struct UnreadableCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  ///< puts the unreadable thing at the path
    const char* reason;                                       ///< part of the error that says why
    bool needsPermissions = false;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

/// Something at the preferences path that is not read: opening, loading and saving are run in a child, so that
/// one that waits for ever fails the test instead of holding it. What happened comes back as JSON.
nlohmann::json OpenAndSaveThreeTimes(const std::filesystem::path& file, bool asNobody)
{
    TestCommon::ChildOutcome outcome = TestCommon::RunInChild(
        [&] {
            TestCommon::ConsoleCapture console;
            Preferences prefs(file);
            nlohmann::json seen;
            seen["entries"] = prefs.Entries().size();
            prefs.SetInt("CurLevelIdx", 0);
            for (int i = 0; i < 3; ++i) {
                seen["saves"].push_back(prefs.Save());
            }
            seen["errors"] = console.Texts(Engine::LogType::Error);
            seen["warnings"] = console.Texts(Engine::LogType::Warning);
            return seen.dump();
        },
        {.seconds = 5, .asNobody = asNobody});
    if (!outcome.finished) {
        return {{"failure", outcome.failure}};
    }
    return nlohmann::json::parse(outcome.output);
}

class UnreadablePreferences : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadablePreferences, AreAnErrorLeftInPlaceAndNeverSavedOver)
{
    TestCommon::TempDir dir;
    // Writable by anyone, so that only the file's own state stops a save.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    const auto file = dir / "prefs.json";
    GetParam().make(file);
    struct stat before {};
    ASSERT_EQ(lstat(file.c_str(), &before), 0);

    nlohmann::json seen = OpenAndSaveThreeTimes(file, GetParam().needsPermissions);
    ASSERT_FALSE(seen.contains("failure")) << seen["failure"];
    EXPECT_EQ(seen["entries"], 0);
    EXPECT_EQ(seen["saves"], nlohmann::json::array({false, false, false}));
    ASSERT_EQ(seen["errors"].size(), 2u) << "one when read, one when saving is refused: " << seen["errors"].dump();
    std::string readError = seen["errors"][0];
    EXPECT_NE(readError.find("cannot be read (" + std::string(GetParam().reason)), std::string::npos) << readError;
    EXPECT_NE(readError.find("left as it is"), std::string::npos) << readError;
    EXPECT_NE(std::string(seen["errors"][1]).find("not saved this run"), std::string::npos) << seen["errors"][1];
    EXPECT_EQ(seen["warnings"].size(), 0u) << seen["warnings"].dump();

    struct stat after {};
    ASSERT_EQ(lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same thing is still at the path";
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.damaged"));
}

void MakeFolder(const std::filesystem::path& file)
{
    std::filesystem::create_directory(file);
    std::ofstream(file / "inside") << "kept";
}
void MakeFifo(const std::filesystem::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0666), 0); }
void MakeLinkToZeros(const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); }
void MakeTooLarge(const std::filesystem::path& file)
{
    // Valid JSON with progress in it, only far larger than the game ever writes.
    std::ofstream(file) << "{\"CurLevelIdx\": 9, \"padding\": \"" << std::string(5u << 20, 'x') << "\"}";
}
void MakeUnreadable(const std::filesystem::path& file)
{
    std::ofstream(file) << "{\"CurLevelIdx\": 9}";
    std::filesystem::permissions(file, std::filesystem::perms::none);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadablePreferences,
    ::testing::Values(UnreadableCase{"Folder", MakeFolder, "it is a folder"},
                      UnreadableCase{"Fifo", MakeFifo, "it is a FIFO"},
                      UnreadableCase{"LinkToDevZero", MakeLinkToZeros, "it is a device"},
                      UnreadableCase{"TooLarge", MakeTooLarge, "it holds more than"},
                      UnreadableCase{"NoPermission", MakeUnreadable, "Permission denied", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Preferences, AReloadThatReadsTheFileLetsSavesThrough)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    std::filesystem::create_directory(file);
    Preferences prefs(file);
    EXPECT_FALSE(prefs.Save());
    std::filesystem::remove(file);
    std::ofstream(file) << R"({"CurLevelIdx": 4})";
    prefs.Reload();
    EXPECT_EQ(prefs.GetInt("CurLevelIdx"), 4);
    prefs.SetInt("CurLevelIdx", 5);
    EXPECT_TRUE(prefs.Save());
    EXPECT_EQ(Preferences(file).GetInt("CurLevelIdx"), 5);
}

TEST(Preferences, ValuesTooLargeToBeReadBackAreNotSaved)
{
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    const auto file = dir / "prefs.json";
    Preferences prefs(file);
    prefs.SetInt("CurLevelIdx", 3);
    ASSERT_TRUE(prefs.Save());
    prefs.SetString("huge", std::string(5u << 20, 'x'));
    EXPECT_FALSE(prefs.Save());
    auto errors = console.Texts(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("a preferences file may hold"), std::string::npos) << errors[0];
    Preferences again(file);
    EXPECT_EQ(again.GetInt("CurLevelIdx"), 3);
    EXPECT_FALSE(again.HasKey("huge"));
}

} // namespace
