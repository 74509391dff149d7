/*
 * Checks a progress value that is the average of several sources, limited to the range 0 to 1. The
 * fixture keeps the sources and the list of reported values, and builds the composite from
 * whatever sources exist at that moment, so sources must be added first. A report on a source
 * flows through the composite, which raises its own event only when the average really changes.
 */
#include "core/tasks/CompositeProgressTracker.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/ProgressTracker.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

class CompositeProgressTrackerTest : public testing::Test {
protected:
    std::shared_ptr<ProgressTracker<float>> Source(float start)
    {
        auto source = std::make_shared<ProgressTracker<float>>(start, nullptr);
        sources.push_back(source);
        return source;
    }
    std::unique_ptr<CompositeProgressTracker> Composite()
    {
        auto composite = std::make_unique<CompositeProgressTracker>(
            std::vector<std::shared_ptr<IProgressSource<float>>>(sources.begin(), sources.end()));
        composite->OnProgressChanged().Add([this](IProgressSource<float>& sender, const ProgressChangedEventArgs<float>& args) {
            // The composite must already hold the new value when it raises the event.
            EXPECT_EQ(sender.Progress(), args.progress);
            reported.push_back(args.progress);
        });
        return composite;
    }

    std::vector<std::shared_ptr<ProgressTracker<float>>> sources;
    std::vector<float> reported;
};

TEST_F(CompositeProgressTrackerTest, AveragesSources)
{
    Source(0.5f);
    Source(1.0f);
    auto composite = Composite();
    // (0.5 + 1.0) / 2 is 0.75; raising the first source to 1.0 brings the average to 1.0.
    EXPECT_FLOAT_EQ(composite->Progress(), 0.75f);
    sources[0]->ReportProgress(1.0f);
    EXPECT_FLOAT_EQ(composite->Progress(), 1.0f);
    // Creating the composite and reading it raise no event, so only the one change appears.
    EXPECT_EQ(reported, (std::vector<float>{1.0f}));
}

TEST_F(CompositeProgressTrackerTest, ChangeLeavingAverageEqualRaisesNothing)
{
    Source(0.5f);
    Source(0.5f);
    auto composite = Composite();
    sources[0]->ReportProgress(0.5f);
    // Within the relative tolerance of 1e-6: still the same average.
    sources[1]->ReportProgress(0.5000001f);
    EXPECT_FLOAT_EQ(composite->Progress(), 0.5f);
    EXPECT_TRUE(reported.empty());
    // The average becomes 0.501, well outside the tolerance, so it is reported.
    sources[1]->ReportProgress(0.502f);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(CompositeProgressTrackerTest, ClampsToUnitRange)
{
    // Sources are not limited themselves; the composite brings 3 down to 1 and -2 up to 0.
    Source(3.0f);
    auto composite = Composite();
    EXPECT_FLOAT_EQ(composite->Progress(), 1.0f);
    sources[0]->ReportProgress(-2.0f);
    EXPECT_FLOAT_EQ(composite->Progress(), 0.0f);
}

TEST_F(CompositeProgressTrackerTest, NoSourcesMeansDone)
{
    // With nothing to average, progress counts as complete rather than dividing by zero.
    EXPECT_FLOAT_EQ(Composite()->Progress(), 1.0f);
}

TEST_F(CompositeProgressTrackerTest, SourcesMayOutliveTheComposite)
{
    Source(0.0f);
    // The composite must take its handlers off the sources when destroyed, or the next report
    // would call into a dead object.
    Composite().reset();
    EXPECT_NO_THROW(sources[0]->ReportProgress(0.5f));
    EXPECT_EQ(sources[0]->OnProgressChanged().Count(), 0u);
}

TEST_F(CompositeProgressTrackerTest, MissingSourceIsRefused)
{
    EXPECT_THROW(CompositeProgressTracker({nullptr}), ArgumentNullException);
}

TEST(ProgressTrackerTest, ReportStoresAndNotifiesHandler)
{
    std::vector<int> seen;
    ProgressTracker<int> tracker(5, [&](int value) { seen.push_back(value); });
    EXPECT_EQ(tracker.Progress(), 5);
    tracker.ReportProgress(7);
    tracker.ReportProgress(7);
    EXPECT_EQ(tracker.Progress(), 7);
    // A plain tracker notifies on equal values too, unlike the composite.
    EXPECT_EQ(seen, (std::vector<int>{7, 7}));
}

} // namespace
} // namespace Quillhaven::QuillCore::QuillTasks
