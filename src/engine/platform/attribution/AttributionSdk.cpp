/*
 * Holds the attribution state in memory behind one gate: before a successful Init the device
 * identifier stays empty and deliveries are dropped. Afterwards the identifier is resolved on
 * demand, and a delivery updates the campaign before listeners are told.
 */
#include "engine/platform/attribution/AttributionSdk.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <stdexcept>

namespace Engine::Platform {

AttributionSdk::AttributionSdk(AttributionSdkSettings settings) : _settings(std::move(settings)) {}

void AttributionSdk::Init(std::string developerKey, std::string bundleIdentifier, std::string callbackObjectName)
{
    // Checked ahead of the repeat test, so an empty argument throws even once initialised; a throw
    // leaves the stored values untouched.
    if (developerKey.empty() || bundleIdentifier.empty() || callbackObjectName.empty()) {
        throw std::invalid_argument("the attribution SDK needs a developer key, a bundle identifier and a callback object");
    }
    if (_initialised) {
        return;
    }
    _developerKey = std::move(developerKey);
    _bundleIdentifier = std::move(bundleIdentifier);
    _callbackObjectName = std::move(callbackObjectName);
    _initialised = true;
    Console::Log("Attribution SDK started for " + _bundleIdentifier + " (no attribution service on this platform)");
}

const std::string& AttributionSdk::DeviceIdentifier()
{
    // An empty string doubles as "not read yet", so an empty answer is asked for again on the next
    // call.
    if (!_initialised || !_deviceIdentifier.empty()) {
        return _deviceIdentifier;
    }
    // A configured source wins outright: the runtime is not consulted even when that source
    // returns nothing.
    if (_settings.deviceIdentifier) {
        _deviceIdentifier = _settings.deviceIdentifier();
    } else if (Runtime* runtime = Runtime::TryCurrent()) {
        _deviceIdentifier = runtime->GetDevice().DeviceUniqueIdentifier();
    }
    return _deviceIdentifier;
}

void AttributionSdk::DeliverConversionData(const ConversionData& data)
{
    if (!_initialised) {
        return;
    }
    if (auto it = data.find("campaign"); it != data.end() && !it->second.empty()) {
        _campaignName = it->second;
    }
    ConversionDataReceived.Raise(data);
}

} // namespace Engine::Platform
