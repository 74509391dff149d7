#include "engine/platform/attribution/AttributionSdk.hpp"

#include "engine/runtime/Console.hpp"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace Engine::Platform {

namespace {

constexpr const char* IdentifierFile = "attribution-id";

bool IsIdentifier(const std::string& text)
{
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string NewIdentifier()
{
    std::random_device device;
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int k = 0; k < 8; ++k) {
            id += digits[(word >> (k * 4)) & 0xfu];
        }
    }
    return id;
}

} // namespace

AttributionSdk::AttributionSdk(AttributionSdkSettings settings) : _settings(std::move(settings)) {}

void AttributionSdk::Init(std::string developerKey, std::string bundleIdentifier, std::string callbackObjectName)
{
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
    if (!_initialised || !_deviceIdentifier.empty()) {
        return _deviceIdentifier;
    }
    if (_settings.dataDir.empty()) {
        _deviceIdentifier = NewIdentifier();
        return _deviceIdentifier;
    }
    std::filesystem::path file = _settings.dataDir / IdentifierFile;
    std::string stored;
    if (std::ifstream in(file); in && std::getline(in, stored) && IsIdentifier(stored)) {
        _deviceIdentifier = stored;
        return _deviceIdentifier;
    }
    _deviceIdentifier = NewIdentifier();
    std::error_code error;
    std::filesystem::create_directories(_settings.dataDir, error);
    std::ofstream out(file, std::ios::trunc);
    out << _deviceIdentifier << "\n";
    out.close();
    if (!out) {
        Console::LogWarning("the attribution identifier cannot be stored in " + file.string()
                            + "; a new one will be made next run");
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
