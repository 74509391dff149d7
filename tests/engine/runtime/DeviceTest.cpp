/*
 * Checks that a device identifier is stored in a data folder and found again, and that something
 * unusable at its path is left alone. A new Device on the same folder stands for a new run of the
 * program. The cases with an unusable path run in a child process with a time limit, because
 * opening a FIFO or reading an endless device could block; the child sends its findings back as
 * JSON text, and the parent judges them.
 */
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Device.hpp"

#include "common/ForkedChild.hpp"
#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Accepts exactly 32 lower-case hexadecimal digits. Both conditions are needed: an empty string
// holds no wrong character and is turned down by its length.
bool IsHexId(const std::string& id)
{
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Device, TheIdentifierIsKeptAcrossRuns)
{
    TestCommon::TempDir data;
    // This Device is a temporary and is gone after the statement, so the next one has to find the
    // identifier in the folder.
    std::string id = Engine::Device(data.Path()).DeviceUniqueIdentifier();
    EXPECT_TRUE(IsHexId(id)) << id;
    EXPECT_EQ(Engine::Device(data.Path()).DeviceUniqueIdentifier(), id);
    std::ifstream in(data / "device-id");
    std::string stored;
    std::getline(in, stored);
    EXPECT_EQ(stored, id);
}

// One kind of obstacle at the identifier's path, with the words the warning must give as the
// reason.
struct HostileCase {
    const char* name;
    std::function<void(const fs::path&)> make;  ///< puts something that is not an identifier file there
    const char* reason;
    // Set where the obstacle is a permission. The child then runs as an unprivileged user, since
    // root would read the file regardless of its mode.
    bool needsPermissions = false;
};

// GoogleTest finds this by its name and prints the case's name instead of the bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class UnreadableIdentifier : public testing::TestWithParam<HostileCase> {};

TEST_P(UnreadableIdentifier, IsNeitherWaitedOnNorReplaced)
{
    TestCommon::TempDir data;
    // The child may run as another user, who must be able to enter and write the folder; otherwise
    // the folder and not the file would be the obstacle.
    fs::permissions(data.Path(), fs::perms::all);
    const fs::path file = data / "device-id";
    GetParam().make(file);
    struct stat before {};
    // lstat looks at the link itself and not at its target, so a replaced link would be noticed.
    ASSERT_EQ(lstat(file.c_str(), &before), 0);

    // Two runs of the same installation, each in a child that fails the test when it waits for ever.
    TestCommon::ChildOutcome outcome = TestCommon::RunInChild(
        [&] {
            // Captured inside the child, because the warnings are printed in that process and not
            // in the parent.
            TestCommon::ConsoleCapture console;
            Engine::Device first(data.Path());
            nlohmann::json seen;
            seen["ids"].push_back(first.DeviceUniqueIdentifier());
            seen["ids"].push_back(first.DeviceUniqueIdentifier());
            seen["ids"].push_back(Engine::Device(data.Path()).DeviceUniqueIdentifier());
            seen["warnings"] = console.Texts(Engine::LogType::Warning);
            return seen.dump();
        },
        {.seconds = 5, .asNobody = GetParam().needsPermissions});
    ASSERT_TRUE(outcome.finished) << outcome.failure;
    nlohmann::json seen = nlohmann::json::parse(outcome.output);
    std::vector<std::string> ids = seen["ids"];
    EXPECT_TRUE(IsHexId(ids[0])) << ids[0];
    EXPECT_EQ(ids[1], ids[0]) << "one identifier for the whole run";
    EXPECT_NE(ids[2], ids[0]) << "nothing was stored for the next run";
    // Three questions to two Device objects give two warnings: the first object is asked twice but
    // warns once.
    ASSERT_EQ(seen["warnings"].size(), 2u) << seen["warnings"].dump();
    std::string warning = seen["warnings"][0];
    EXPECT_NE(warning.find("cannot be read (" + std::string(GetParam().reason)), std::string::npos) << warning;
    EXPECT_NE(warning.find("serves this run only"), std::string::npos) << warning;

    struct stat after {};
    ASSERT_EQ(lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same thing is still at the path";
    EXPECT_EQ(after.st_size, before.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableIdentifier,
    testing::Values(HostileCase{"Fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0666), 0); },
                                "it is a FIFO"},
                    HostileCase{"LinkToDevZero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
                                "it is a device"},
                    HostileCase{"Folder", [](const fs::path& f) { fs::create_directory(f); }, "it is a folder"},
                    HostileCase{"NoPermission",
                                [](const fs::path& f) {
                                    // The content is a well-formed identifier, so the missing
                                    // permission is the one thing that keeps it from being used.
                                    std::ofstream(f) << "0123456789abcdef0123456789abcdef\n";
                                    fs::permissions(f, fs::perms::none);
                                },
                                "Permission denied", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
