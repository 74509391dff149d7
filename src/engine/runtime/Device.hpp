#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace Engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

/// A rectangle in screen pixels, origin at the lower-left corner.
struct PixelRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// Screen facts the presentation layer keeps current (defaults describe the default portrait window).
struct ScreenInfo {
    int width = 540;
    int height = 960;
    float dpi = 96;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    PixelRect safeArea{0, 0, 540, 960};
};

/// An identifier kept in one line of `file`: the stored one when `isValid` accepts it, otherwise a new one from
/// `make`, written back (the directory is created when missing). When it cannot be written a console warning
/// names `what` and the identifier lasts for this run only. A file that cannot be read (no permission, not a
/// regular file, more than a few hundred bytes) is never waited on nor replaced: a warning says so and the new
/// identifier lasts for this run only.
std::string LoadOrCreateStoredIdentifier(const std::filesystem::path& file,
                                         const std::function<bool(const std::string&)>& isValid,
                                         const std::function<std::string()>& make, const std::string& what);

/// Device and application facts.
class Device {
public:
    explicit Device(std::filesystem::path dataDir);

    /// A random identifier made on first use and kept in the data dir: stable for this installation,
    /// specific to this application, never derived from a machine id.
    const std::string& DeviceUniqueIdentifier();
    std::string PlatformName() const { return "LinuxPlayer"; }
    std::string ApplicationVersion() const;
    /// English name of the system language from LC_ALL, LC_MESSAGES or LANG ("English", "Russian", "Dutch",
    /// ...); "English" for the C and POSIX locales, "Unknown" for a language this table does not know.
    std::string SystemLanguage() const;
    static std::string LanguageNameFromLocale(const std::string& locale);

    ScreenInfo& Screen() { return _screen; }
    const ScreenInfo& Screen() const { return _screen; }

    /// Reachability from the network interfaces: a non-loopback interface that is up counts as a local
    /// network. The web layer may replace the probe.
    NetworkReachability InternetReachability() const;
    void SetReachabilityProbe(std::function<NetworkReachability()> probe) { _reachability = std::move(probe); }

private:
    std::filesystem::path _dataDir;
    std::string _deviceId;
    ScreenInfo _screen;
    std::function<NetworkReachability()> _reachability;
};

} // namespace Engine
