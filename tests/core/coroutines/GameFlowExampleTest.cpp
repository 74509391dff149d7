// How a game uses the library: a level loader component starts a coroutine that asks an HTTP-like
// producer for a level description, waits for the task the producer resolves a few frames later, then
// waits a little more before showing the level. Everything is driven by the engine's frame loop.
#include "core/coroutines/CoroutineManager.hpp"
#include "core/coroutines/CoroutineSystemWaitForSeconds.hpp"
#include "core/coroutines/FrameTimeProvider.hpp"
#include "core/tasks/CancellationTokenSource.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quillhaven::QuillCore::CoroutineSystem {
namespace {

using QuillTasks::CancellationToken;
using QuillTasks::CancellationTokenSource;
using QuillTasks::IQuillTask;
using QuillTasks::QuillTaskCompletionSource;
using QuillTasks::QuillTaskStatus;

struct Response {
    int statusCode = 0;
    std::string body;
};

/// Answers every request a fixed number of frames after it was made, the way the engine's web requests
/// complete from the frame loop. Cancelling the request's token rejects its task with a task-cancelled
/// error; an already cancelled token gives a rejected task at once.
class DelayedHttpProducer {
public:
    // A request counts polls rather than seconds, so a value of 0 or 1 both mean an answer at the
    // next poll.
    DelayedHttpProducer(std::shared_ptr<ITimeProvider> ticks, int framesToAnswer)
        : _ticks(std::move(ticks)), _framesToAnswer(framesToAnswer)
    {
        // The handler captures this, so the destructor must remove it; the shared _ticks keeps the
        // provider alive long enough for that call.
        _subscription = _ticks->OnUpdate().Add([this] { Poll(); });
    }
    ~DelayedHttpProducer() { _ticks->OnUpdate().Remove(_subscription); }

    // Queues the request and hands out its still pending task; Poll later resolves it, or the
    // token's callback rejects it, whichever comes first. With an already cancelled token nothing
    // is queued.
    std::shared_ptr<IQuillTask<Response>> RegisterRequest(std::string path, const CancellationToken& token)
    {
        if (token.IsCancellationRequested()) {
            return QuillTasks::QuillTasksUtilitys::GetRejectedTask<Response>();
        }
        auto request = std::make_shared<Request>(Request{std::move(path), _framesToAnswer, {}});
        _inFlight.push_back(request);
        // The callback shares ownership of the request, so it stays valid after Poll has dropped
        // it from the list. The status check makes a cancel that comes after the answer do
        // nothing.
        token.Register([request] {
            if (request->source.ResultTask()->Status() == QuillTaskStatus::Pending) {
                request->source.CancelTask();
            }
        });
        return request->source.ResultTask();
    }

private:
    struct Request {
        std::string path;
        int framesLeft;
        QuillTaskCompletionSource<Response> source;
    };

    void Poll()
    {
        // Emptying the member first lets the loop push survivors back, and lets a request
        // registered meanwhile join the new list, without disturbing the iteration. Such a
        // newcomer is first counted down at the next update.
        auto inFlight = std::exchange(_inFlight, {});
        for (auto& request : inFlight) {
            // A cancelled request leaves the list here, simply by not being pushed back.
            if (request->source.ResultTask()->Status() != QuillTaskStatus::Pending) {
                continue;
            }
            // Starting from 3, the count goes to 2 and 1, each time back into the list, and
            // reaches 0 on the third poll, which answers.
            if (--request->framesLeft > 0) {
                _inFlight.push_back(request);
                continue;
            }
            request->source.SetValue(Response{200, "{\"level\":\"" + request->path + "\"}"});
        }
    }

    std::shared_ptr<ITimeProvider> _ticks;
    int _framesToAnswer;
    Engine::HandlerId _subscription = 0;
    std::vector<std::shared_ptr<Request>> _inFlight;
};

class LevelLoader : public Engine::Component {
public:
    std::vector<std::string> journal;
};

// The producer and loader are held by reference across suspensions, so both must outlive the
// coroutine; the token is taken by value and therefore lives in the coroutine's own frame.
Engine::Routine LoadLevel(DelayedHttpProducer& http, CancellationToken token, LevelLoader& loader)
{
    auto response = http.RegisterRequest("levels/5", token);
    loader.journal.push_back("requested");
    co_yield response;
    // The coroutine is resumed once the task is settled either way, so it has to look at the
    // status before reading the result.
    if (response->Status() == QuillTaskStatus::Resolved) {
        loader.journal.push_back("received " + response->Result().body);
    } else {
        // The task's error is a wrapper; the actual reason, such as the cancellation, is its inner
        // exception.
        loader.journal.push_back("failed: " + response->Error()->InnerException()->Message());
        co_return;
    }
    // At the 1/60 s frames of RunUntil this wait spans about six frames.
    co_yield std::make_shared<CoroutineSystemWaitForSeconds>(0.1);
    loader.journal.push_back("shown");
}

class GameFlowExampleTest : public testing::Test {
protected:
    GameFlowExampleTest()
    {
        // The runtime member is already built when this body runs. The producer takes the
        // manager's own provider, so waiting coroutines and simulated answers advance on the same
        // update event.
        manager.TimeProvider(FrameTimeProvider::Instance());
        loader = &runtime.CreateObject("LevelLoader")->AddComponent<LevelLoader>();
        http = std::make_unique<DelayedHttpProducer>(manager.TimeProvider(), 3);
    }

    /// Pumps frames of 1/60 s until the journal holds `last`, at most `maxFrames`; returns the frames run.
    int RunUntil(const std::string& last, int maxFrames = 120)
    {
        int frames = 0;
        // Only the newest entry is compared, so a text already followed by another is missed. A
        // return value equal to maxFrames can mean that the text did not appear, which is why the
        // caller checks for fewer.
        while (frames < maxFrames && (loader->journal.empty() || loader->journal.back() != last)) {
            runtime.RunFrames(1);
            ++frames;
        }
        return frames;
    }

    // Reverse destruction matters here: the producer goes first and unsubscribes, then the
    // manager, while the runtime that drives the frames still exists.
    TestCommon::TempDir dataDir;
    TestCommon::ConsoleCapture console;
    Engine::Runtime runtime{Engine::RuntimeSettings{.assetRoots = {}, .dataDir = dataDir.Path(), .seed = 1}};
    CoroutineManager manager;
    LevelLoader* loader = nullptr;
    std::unique_ptr<DelayedHttpProducer> http;
};

TEST_F(GameFlowExampleTest, CoroutineWaitsForTheAnswerThenShowsTheLevel)
{
    CancellationTokenSource cancel;
    auto processor = manager.StartCoroutine(Engine::RefTo(*loader), LoadLevel(*http, cancel.Token(), *loader));
    runtime.RunFrames(1);
    EXPECT_EQ(loader->journal, (std::vector<std::string>{"requested"}));
    runtime.RunFrames(2);
    EXPECT_EQ(loader->journal.size(), 1u) << "the answer is not there yet";

    const int frames = RunUntil("shown");
    EXPECT_LT(frames, 120);
    EXPECT_EQ(loader->journal,
              (std::vector<std::string>{"requested", "received {\"level\":\"levels/5\"}", "shown"}));
    EXPECT_EQ(processor->State(), CoroutineState::Completed);
    EXPECT_TRUE(console.All().empty());
}

TEST_F(GameFlowExampleTest, CancelledRequestRejectsTheTaskAndTheCoroutineCarriesOn)
{
    CancellationTokenSource cancel;
    auto processor = manager.StartCoroutine(Engine::RefTo(*loader), LoadLevel(*http, cancel.Token(), *loader));
    runtime.RunFrames(1);
    cancel.Cancel();
    // The frame count is ignored because the journal comparison that follows would expose a
    // timeout.
    RunUntil("failed: A task was canceled.");
    EXPECT_EQ(loader->journal, (std::vector<std::string>{"requested", "failed: A task was canceled."}));
    EXPECT_EQ(processor->State(), CoroutineState::Completed);
    // A rejected task that was yielded is data for the coroutine, not its failure: it ends through
    // co_return, so the processor reports completion without an error.
    EXPECT_EQ(processor->Exception(), nullptr);
}

TEST_F(GameFlowExampleTest, DestroyingTheLoaderStopsItsCoroutine)
{
    CancellationTokenSource cancel;
    auto processor = manager.StartCoroutine(Engine::RefTo(*loader), LoadLevel(*http, cancel.Token(), *loader));
    runtime.RunFrames(1);
    // The journal is copied before Destroy because loader is a raw pointer to an object the engine
    // owns and must not be read afterwards.
    std::vector<std::string> seen = loader->journal;
    loader->Destroy();
    runtime.RunFrames(10);
    EXPECT_EQ(seen, (std::vector<std::string>{"requested"}));
    // The loader was passed as the coroutine's target, so its destruction ends the coroutine as
    // Stopped rather than Completed, and the manager lets go of it.
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
    EXPECT_EQ(manager.Count(), 0u);
}

} // namespace
} // namespace Quillhaven::QuillCore::CoroutineSystem
