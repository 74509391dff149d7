/*
 * Feeds Judge a run made by hand: three checkpoints on levels 1 to 3, dump files in a temporary
 * folder, and an end state with console text. Each test writes the dumps it wants, adjusts the
 * plan or the result, and then reads from the verdict how many steps held, what they sent, the
 * first failure, the notes and the advert surprises.
 */
#include "ContentFixture.hpp"

#include "robot/GameRun.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace E2E;

/// A run judged from dumps written by the test: each checkpoint wants its dump's "value" to be 1.
class Judging : public testing::Test {
protected:
    Judging()
    {
        for (int i = 1; i <= 3; ++i) {
            Checkpoint checkpoint;
            checkpoint.level = i;
            checkpoint.step = "step " + std::to_string(i);
            checkpoint.dump = dir / ("dump" + std::to_string(i) + ".json");
            // A dump without the field reads as 0 and therefore fails against the expected 1.
            checkpoint.check = [](const StateDumpView& dump, Expect& expect) {
                expect.Equal("value", dump.Json().value("value", 0), 1);
            };
            checkpoint.sends = {{"level_start", i, "c1_" + std::to_string(i), 0, i, 1}};
            plan.checkpoints.push_back(checkpoint);
        }
        // A clean ending is the default, so a test about a bad one has to override it.
        result.end.exitCode = 0;
    }

    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the judging reads it.
    void WriteDump(int number, nlohmann::json dump)
    {
        std::ofstream(dir / ("dump" + std::to_string(number) + ".json")) << dump.dump();
    }
    Verdict JudgeRun() const { return Judge(content, plan, result, dir.Path(), "the run"); }

    // The order of these members matters: content is loaded through the fixture into the folder,
    // so both must be built before it.
    TestCommon::TempDir dir{"fenceline-robot-judge"};
    RobotTest::ContentFixture fixture{{4}};
    ShippedContent content = fixture.Load(dir.Path() / "assets");
    RunPlan plan;
    GameRunResult result;
};

TEST_F(Judging, ARunWhoseStepsAllHoldPassesWithWhatEachStepSent)
{
    for (int i = 1; i <= 3; ++i) {
        WriteDump(i, {{"value", 1}});
    }
    // An error line in the console is collected into the verdict but does not fail the run; the
    // log line is left out.
    result.console = "[Log] fine\n[Error] something went wrong\n";
    const Verdict verdict = JudgeRun();
    EXPECT_TRUE(verdict.passed);
    EXPECT_FALSE(verdict.failure);
    EXPECT_EQ(verdict.held, 3u);
    EXPECT_EQ(verdict.sends.size(), 3u);
    EXPECT_EQ(verdict.consoleErrors, std::vector<std::string>{"[Error] something went wrong"});
}

TEST_F(Judging, TheFirstStepThatDiffersNamesItsLevelAndStepAndStopsTheJudging)
{
    WriteDump(1, {{"value", 1}});
    // The 7 makes the second step fail. Dump 3 is not written, because the judging must end before
    // it is needed.
    WriteDump(2, {{"value", 7}});
    plan.checkpoints[2].check = [](const StateDumpView&, Expect&) { FAIL() << "a step after the failure was judged"; };
    const Verdict verdict = JudgeRun();
    EXPECT_FALSE(verdict.passed);
    ASSERT_TRUE(verdict.failure);
    EXPECT_EQ(verdict.failure->where, "level 2 (c1_2)");
    EXPECT_EQ(verdict.failure->step, "step 2");
    EXPECT_EQ(verdict.failure->what, "value is 7, expected 1");
    EXPECT_EQ(verdict.failedLevel, 2);
    EXPECT_EQ(verdict.held, 1u);
    EXPECT_EQ(verdict.sends.size(), 1u) << "only what the steps that held caused";
}

TEST_F(Judging, AMissingDumpSaysHowTheGameEnded)
{
    WriteDump(1, {{"value", 1}});
    // Stands for a process killed by a signal. With dump 2 absent, the failure text has to carry
    // both the signal number and the sanitizer's line from the console.
    result.end.exitCode = -1;
    result.end.signal = 6;
    result.console = "[Log] level_start\nERROR: AddressSanitizer: heap-use-after-free\n[Log] after\n";
    const Verdict verdict = JudgeRun();
    ASSERT_TRUE(verdict.failure);
    EXPECT_EQ(verdict.failure->step, "step 2");
    EXPECT_NE(verdict.failure->what.find("ended by signal 6"), std::string::npos) << verdict.failure->what;
    EXPECT_NE(verdict.failure->what.find("heap-use-after-free"), std::string::npos) << verdict.failure->what;
}

TEST_F(Judging, ARunThatEndsBadlyAfterItsLastStepFails)
{
    for (int i = 1; i <= 3; ++i) {
        WriteDump(i, {{"value", 1}});
    }
    // All three dumps hold, so held is 3 and the exit code alone fails the run. The failure gets a
    // step name of its own instead of being blamed on step 3.
    result.end.exitCode = 1;
    const Verdict verdict = JudgeRun();
    EXPECT_FALSE(verdict.passed);
    ASSERT_TRUE(verdict.failure);
    EXPECT_EQ(verdict.failure->step, "end of the run");
    EXPECT_EQ(verdict.held, 3u);
}

TEST_F(Judging, ANoteIsReportedAndTheRunGoesOn)
{
    // Replaces the value check of the first step, which then does nothing but leave a note.
    plan.checkpoints[0].check = [](const StateDumpView&, Expect& expect) { expect.Note("line kept shorter"); };
    for (int i = 1; i <= 3; ++i) {
        WriteDump(i, {{"value", 1}});
    }
    const Verdict verdict = JudgeRun();
    EXPECT_TRUE(verdict.passed);
    ASSERT_EQ(verdict.notes.size(), 1u);
    EXPECT_EQ(verdict.notes[0].where, "level 1 (c1_1)");
    EXPECT_EQ(verdict.notes[0].what, "line kept shorter");
}

// surpriseAfter is the level after which a card appeared that the plan did not have, and 0 when
// there was none. A planned card that stays away fails the run too, but leaves it at 0.
struct AdvertCase {
    const char* name;
    bool planned;
    bool shown;
    int surpriseAfter;
    bool passed;
};

TEST_F(Judging, AnAdvertCardAfterANextPressIsHeldAgainstThePlan)
{
    const nlohmann::json card = {{"path", "AdvertCard"}, {"rect", {0, 0, 540, 960}}};
    const std::vector<AdvertCase> cases = {
        {"none planned, none shown", false, false, 0, true},
        {"planned and shown", true, true, 0, true},
        {"shown unplanned: learnt for the next run", false, true, 1, false},
        {"planned, not shown", true, false, 0, false},
    };
    // The cases share one fixture, so each pass sets both plan fields and rewrites every dump.
    for (const AdvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks the second checkpoint as the one that follows level 1's next press, which is why
        // an unplanned card in dump 2 is reported as 1.
        plan.checkpoints[1].advertAfter = 1;
        plan.checkpoints[1].advertPlanned = c.planned;
        WriteDump(1, {{"value", 1}});
        WriteDump(2, {{"value", 1}, {"ui", c.shown ? nlohmann::json::array({card}) : nlohmann::json::array()}});
        WriteDump(3, {{"value", 1}});
        const Verdict verdict = JudgeRun();
        EXPECT_EQ(verdict.surpriseAfter, c.surpriseAfter);
        EXPECT_EQ(verdict.passed, c.passed);
    }
}

} // namespace
