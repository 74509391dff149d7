/*
 * Covers the parsing of a Linux process status text and the reading of a live process. Both give
 * an empty optional when the two figures cannot be had.
 */
#include "robot/MemoryProbe.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using E2E::MemoryReading;

TEST(MemoryProbe, TheStatusTextGivesResidentAndPeakOrNothing)
{
    struct Case {
        const char* status;
        std::optional<MemoryReading> expected;
    };
    // The first text also holds VmPeak with 900000, which must not be taken for the peak wanted
    // here, the 71000 of VmHWM.
    const Case cases[] = {
        {"Name:\tfenceline\nVmPeak:\t  900000 kB\nVmHWM:\t   71000 kB\nVmRSS:\t   70500 kB\nThreads:\t7\n",
         MemoryReading{70500, 71000}},
        {"VmRSS:\t   70500 kB\n", std::nullopt},                   // a kernel thread has no peak line
        {"VmHWM:\t 1 kB\nVmRSS:\t two kB\n", std::nullopt},         // a number that is none
        {"VmHWM:\t 1 MB\nVmRSS:\t 1 kB\n", std::nullopt},           // another unit
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::optional<MemoryReading> read = E2E::ParseMemoryStatus(c.status);
        // Ends the test on a mismatch, so that the expected value is not dereferenced below when
        // it is empty.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(read->residentKb, c.expected->residentKb);
            EXPECT_EQ(read->peakKb, c.expected->peakKb);
        }
    }
}

TEST(MemoryProbe, ThisProcessIsReadAndAGoneOneIsNot)
{
    const std::optional<MemoryReading> self = E2E::ReadMemory(getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_GT(self->residentKb, 0);
    EXPECT_GE(self->peakKb, self->residentKb);
    // No process has the id -1, so this stands for one that is gone.
    EXPECT_FALSE(E2E::ReadMemory(-1).has_value());
}

} // namespace
