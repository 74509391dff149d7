#pragma once

#include "engine/runtime/Event.hpp"
#include "engine/runtime/RuntimeSystem.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Engine::Platform {

struct AttributionSdkSettings {
    /// Where the SDK keeps its device identifier between runs; empty: in memory only, for this run.
    std::filesystem::path dataDir;
};

/// The install-attribution SDK's layer. It is a runtime system, so the game reaches the one in use with
/// Runtime::GetSystem<AttributionSdk>() and a test can put its own in place. On desktop no attribution
/// service exists: the SDK identifies the installation with an identifier of its own and never receives
/// conversion data, so its campaign stays "Unknown"; DeliverConversionData is how a platform port (or a
/// test) hands such data in.
class AttributionSdk : public RuntimeSystem {
public:
    static constexpr std::string_view UnknownCampaign = "Unknown";
    using ConversionData = std::map<std::string, std::string>;

    explicit AttributionSdk(AttributionSdkSettings settings = {});

    /// Starts the SDK for the application. Empty arguments are refused with std::invalid_argument. The
    /// developer key is kept in memory only and never written anywhere. A second call changes nothing.
    void Init(std::string developerKey, std::string bundleIdentifier, std::string callbackObjectName);
    bool IsInitialised() const { return _initialised; }
    const std::string& BundleIdentifier() const { return _bundleIdentifier; }
    /// The object that receives the SDK's notifications.
    const std::string& CallbackObjectName() const { return _callbackObjectName; }

    /// The SDK's own identifier of this installation: 32 lower-case hexadecimal digits, made on first use
    /// after Init and kept in the data dir. Empty before Init.
    const std::string& DeviceIdentifier();
    /// The campaign of the last conversion data that named one; "Unknown" until then.
    const std::string& CampaignName() const { return _campaignName; }

    /// Conversion data as the attribution service reports it; its "campaign" member, when present and not
    /// empty, becomes the campaign name. Ignored before Init.
    void DeliverConversionData(const ConversionData& data);
    /// Raised for every delivery accepted, after the campaign name has been updated.
    Event<const ConversionData&> ConversionDataReceived;

private:
    AttributionSdkSettings _settings;
    bool _initialised = false;
    std::string _developerKey;
    std::string _bundleIdentifier;
    std::string _callbackObjectName;
    std::string _deviceIdentifier;
    std::string _campaignName{UnknownCampaign};
};

} // namespace Engine::Platform
