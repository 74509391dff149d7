/*
 * Looks up the advertiser identifier afresh on each call: a source registered with the runtime
 * answers, otherwise a temporary desktop one does.
 */
#include "engine/platform/attribution/AdvertiserIdentifierSource.hpp"

#include "engine/runtime/Runtime.hpp"

namespace Engine::Platform {

std::string AdvertiserIdentifier(const Runtime& runtime)
{
    if (const auto* source = runtime.GetSystem<AdvertiserIdentifierSource>()) {
        return source->AdvertiserIdentifier();
    }
    return DesktopAdvertiserIdentifier().AdvertiserIdentifier();
}

} // namespace Engine::Platform
