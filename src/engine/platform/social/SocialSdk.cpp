/*
 * Creates the runtime's social SDK on demand and completes its initialisation synchronously, once.
 */
#include "engine/platform/social/SocialSdk.hpp"

#include "engine/runtime/Runtime.hpp"

#include <memory>

namespace Engine::Platform {

SocialSdk& SocialSdk::Of(Runtime& runtime)
{
    if (auto* sdk = runtime.GetSystem<SocialSdk>()) {
        return *sdk;
    }
    auto sdk = std::make_shared<SocialSdk>();
    SocialSdk& ref = *sdk;
    runtime.AddSystem(std::move(sdk));
    return ref;
}

void SocialSdk::Init(InitCompleteHandler onInitComplete, HideGameHandler onHideGame)
{
    if (_initialized) {
        return;
    }
    // Set before the handler runs, so a handler that calls Init again returns at once instead of
    // recursing.
    _initialized = true;
    _onHideGame = std::move(onHideGame);
    if (onInitComplete) {
        onInitComplete();
    }
}

} // namespace Engine::Platform
