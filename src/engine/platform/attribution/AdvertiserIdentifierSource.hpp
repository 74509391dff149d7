#pragma once

#include "engine/runtime/RuntimeSystem.hpp"

#include <string>
#include <string_view>

namespace Engine {
class Runtime;
}

namespace Engine::Platform {

/// Where the advertising SDK's advertiser identifier comes from. The advertising layer registers its own
/// source as a runtime system (Runtime::AddSystem); until one is registered, AdvertiserIdentifier() gives
/// the desktop answer.
class AdvertiserIdentifierSource : public RuntimeSystem {
public:
    virtual std::string AdvertiserIdentifier() const = 0;
};

/// A desktop has no advertising identifier; it reports the all-zero identifier that phones report when the
/// user has limited ad tracking, which the statistics service already knows as "no identifier".
class DesktopAdvertiserIdentifier : public AdvertiserIdentifierSource {
public:
    static constexpr std::string_view NoIdentifier = "00000000-0000-0000-0000-000000000000";
    std::string AdvertiserIdentifier() const override { return std::string(NoIdentifier); }
};

/// The identifier from the runtime's registered source, or the desktop answer when none is registered.
std::string AdvertiserIdentifier(const Runtime& runtime);

} // namespace Engine::Platform
