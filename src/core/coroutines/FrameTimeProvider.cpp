/*
 * Supplies one shared tick component per runtime and turns the engine's frame update into
 * OnUpdate. Errors from handlers are caught here, including those a coroutine manager rethrows for
 * want of a handler of its own.
 */
#include "core/coroutines/FrameTimeProvider.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {
namespace {

std::shared_ptr<FrameTimeProvider> Shared(FrameTimeProvider& provider)
{
    // Joins the component's existing ownership; a new shared_ptr made from the raw reference would
    // delete it a second time.
    return std::static_pointer_cast<FrameTimeProvider>(provider.shared_from_this());
}

} // namespace

std::shared_ptr<FrameTimeProvider> FrameTimeProvider::Instance()
{
    Engine::Runtime& runtime = Engine::Runtime::Current();
    if (auto* existing = runtime.FindObjectOfType<FrameTimeProvider>()) {
        return Shared(*existing);
    }
    Engine::ObjectRef object = runtime.CreateObject("-FrameTimeProvider");
    runtime.DontDestroyOnLoad(*object);
    return Shared(object->AddComponent<FrameTimeProvider>());
}

void FrameTimeProvider::Update(float frameDeltaTime)
{
    // Stored before the raise, because handlers read deltaTime() while it runs.
    _deltaTime = frameDeltaTime;
    try {
        _onUpdate.Raise();
    } catch (...) {
        const ExceptionPtr error = ToException(std::current_exception());
        if (_onError.HasHandlers()) {
            _onError.Raise(*this, error);
        } else {
            Engine::Console::LogException(error->TypeName() + ": " + error->what(), error->StackTrace());
        }
    }
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
