#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Flogs {

/// Where a remote-log client reports and for which project.
class FlogsConfig {
public:
    /// An empty address: argument-null error "FlogsURI can not be null or empty!"; an empty project:
    /// "ProjectName can not be null or empty!".
    FlogsConfig(std::string flogsUri, std::string projectName);

    const std::string& FlogsURI() const { return _flogsUri; }
    const std::string& ProjectName() const { return _projectName; }

    /// The checks of the constructor, for a configuration handed over from elsewhere.
    static void Validate(std::string_view flogsUri, std::string_view projectName);

private:
    std::string _flogsUri;
    std::string _projectName;
};

using FlogsConfigPtr = std::shared_ptr<const FlogsConfig>;

/// The service's addresses and log types. The addresses come from the build settings (the production one
/// may be overridden by FENCELINE_FLOGS_URL); they are read afresh on each call and need a running engine.
struct FlogsConsts {
    static std::string FLOGS_PRODUCTION_ENDPOINT();
    static std::string FLOGS_DEVELOPER_ENDPOINT();
    static constexpr std::string_view ExceptionLogType = "exception";
    static constexpr std::string_view CrashLogType = "crash";
};

} // namespace Quillhaven::QuillCore::Flogs
