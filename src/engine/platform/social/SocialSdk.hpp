#pragma once

#include "engine/runtime/RuntimeSystem.hpp"

#include <functional>

namespace Engine {
class Runtime;
}

namespace Engine::Platform {

/// The social SDK's layer. The game initialises it once and uses nothing else of it. On desktop there is no
/// social service to sign in to, so initialising completes at once. It is a runtime system: the game reaches
/// the one in use through Of(runtime), and a test can add its own first.
class SocialSdk : public RuntimeSystem {
public:
    using InitCompleteHandler = std::function<void()>;
    /// Called with true when the SDK covers the game with its own interface and false when it gives way.
    using HideGameHandler = std::function<void(bool isGameShown)>;

    /// The SDK of the runtime, added on first use.
    static SocialSdk& Of(Runtime& runtime);

    bool IsInitialized() const { return _initialized; }
    /// Starts the SDK; either handler may be empty. The completion handler runs before this call returns.
    /// A second call changes nothing and calls nothing.
    void Init(InitCompleteHandler onInitComplete = {}, HideGameHandler onHideGame = {});

private:
    bool _initialized = false;
    HideGameHandler _onHideGame;
};

} // namespace Engine::Platform
