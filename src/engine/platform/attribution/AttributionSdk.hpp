#pragma once

#include "engine/runtime/Event.hpp"
#include "engine/runtime/RuntimeSystem.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Engine::Platform {

struct AttributionSdkSettings {
    /// Where the SDK's device identifier comes from; empty: the device identifier of the engine runtime that
    /// is running when the identifier is first asked for.
    std::function<std::string()> deviceIdentifier;
};

/// The install-attribution SDK's layer. It is a runtime system, so the game reaches the one in use with
/// Runtime::GetSystem<AttributionSdk>() and a test can put its own in place. On desktop no attribution
/// service exists: with nobody to issue an identifier, the SDK identifies the installation by the engine's
/// device identifier, and it never receives conversion data, so its campaign stays "Unknown";
/// DeliverConversionData is how a platform port (or a test) hands such data in.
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

    /// The SDK's identifier of this installation (see AttributionSdkSettings), read on first use after Init
    /// and kept. Empty before Init, and while there is nothing to read it from.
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
