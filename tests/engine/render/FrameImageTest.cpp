/*
 * Saves generated pictures as PNG and checks both outcomes: a good write loads back with equal
 * pixels, and a refused one explains itself without harming what was there. The refusal cases
 * share one parameterised test, in which a function of the case prepares the place and returns the
 * target path. The write then runs in a child process, so limits and a changed user do not reach
 * the test process. The parent judges the child's text and looks at what is left in the folder.
 */
#include "engine/render/FrameImage.hpp"

#include "common/ForkedChild.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Engine::Render::FrameImage;
using Engine::Render::Rgba8;

/// A picture whose PNG takes tens of kilobytes: every pixel differs from its neighbours.
FrameImage Noise(int side)
{
    FrameImage image(side, side);
    std::uint32_t state = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A linear congruential step in wrapping 32-bit arithmetic. The fixed start value
            // makes the same picture on each run, and the upper bytes are used because the low
            // bits of such a generator repeat quickly.
            state = state * 1664525u + 1013904223u;
            image.Set(x, y, {static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                             static_cast<std::uint8_t>(state >> 8), 255});
        }
    }
    return image;
}

TEST(FrameImage, APngWrittenReadsBackPixelForPixel)
{
    TestCommon::TempDir dir;
    FrameImage image = Noise(24);
    std::string error;
    ASSERT_TRUE(image.SavePng(dir / "noise.png", &error)) << error;
    std::optional<FrameImage> read = FrameImage::Load(dir / "noise.png");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Pixels(), image.Pixels());
}

struct RefusedWrite {
    const char* name;
    std::function<fs::path(const fs::path& dir)> target;  ///< where the picture goes; may prepare the place
    const char* reason;
    bool fillsTheDisk = false;  ///< files may grow by no more than a kilobyte, as on a disk that is full
    // The child runs as an unprivileged user, because root may write into a folder whatever its
    // permission bits say.
    bool needsPermissions = false;
};

void PrintTo(const RefusedWrite& c, std::ostream* out) { *out << c.name; }

class PngThatCannotBeWritten : public testing::TestWithParam<RefusedWrite> {};

TEST_P(PngThatCannotBeWritten, FailsSayingWhyAndKeepsTheOldPicture)
{
    TestCommon::TempDir dir;
    // Opens the folder to other users, since the child of a needsPermissions case has to reach the
    // target inside it.
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path target = GetParam().target(dir.Path());
    // Asked before the write, so it tells whether a picture was already there. That is true for
    // OldPicture alone: the other targets are a device, a FIFO, a folder or a path that does not
    // exist yet.
    const bool regular = fs::is_regular_file(target);

    TestCommon::ChildOutcome outcome = TestCommon::RunInChild(
        [&] {
            if (GetParam().fillsTheDisk) {
                // Passing the file size limit raises SIGXFSZ, which kills the process by default.
                // With the signal ignored, the write fails with EFBIG instead and SavePng can
                // report it. The 64 x 64 noise has 12288 colour bytes that hardly compress, far
                // more than the 1024 allowed.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{1024, 1024};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::string error;
            return Noise(64).SavePng(target, &error) ? std::string("written") : "refused: " + error;
        },
        {.seconds = 10, .asNobody = GetParam().needsPermissions});
    ASSERT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_EQ(outcome.output.rfind("refused: ", 0), 0u) << outcome.output;
    EXPECT_NE(outcome.output.find(GetParam().reason), std::string::npos) << outcome.output;
    if (regular) {
        std::optional<FrameImage> old = FrameImage::Load(target);
        ASSERT_TRUE(old.has_value()) << "the old picture is gone";
        // The old picture is 2 pixels wide and the refused one 64, so the width tells which of
        // them survived.
        EXPECT_EQ(old->Width(), 2);
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
    }
}

fs::path OldPicture(const fs::path& dir)
{
    FrameImage(2, 2, Rgba8{10, 20, 30, 255}).SavePng(dir / "shot.png");
    return dir / "shot.png";
}

fs::path InReadOnlyFolder(const fs::path& dir)
{
    fs::create_directory(dir / "locked");
    // Mode 0555: the folder can be listed and entered, but no file can be created in it, not even
    // by its owner.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    return dir / "locked" / "shot.png";
}

fs::path LinkToDevFull(const fs::path& dir)
{
    // Writes to /dev/full fail with ENOSPC, here reached through a link, so the target's own name
    // does not show that it is a device.
    fs::create_symlink("/dev/full", dir / "shot.png");
    return dir / "shot.png";
}

fs::path FifoNobodyReads(const fs::path& dir)
{
    // Opening a FIFO for writing normally blocks until a reader comes. If SavePng waited like
    // that, the child's limit of 10 seconds would end it and the check of `finished` would fail.
    mkfifo((dir / "shot.png").c_str(), 0666);
    return dir / "shot.png";
}

fs::path FolderInTheWay(const fs::path& dir)
{
    fs::create_directory(dir / "shot.png");
    return dir / "shot.png";
}

INSTANTIATE_TEST_SUITE_P(
    Places, PngThatCannotBeWritten,
    testing::Values(RefusedWrite{"DevFull", [](const fs::path&) { return fs::path("/dev/full"); },
                                 "No space left on device"},
                    RefusedWrite{"LinkToDevFull", LinkToDevFull, "No space left on device"},
                    RefusedWrite{"FifoNobodyReads", FifoNobodyReads, "nobody reads"},
                    RefusedWrite{"Folder", FolderInTheWay, "it is a folder"},
                    RefusedWrite{"DiskFillsOverAnOldPicture", OldPicture, "File too large", true},
                    RefusedWrite{"ReadOnlyFolder", InReadOnlyFolder, "Permission denied", false, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
