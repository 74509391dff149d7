/*
 * Refuses a remote-log configuration without an address or a project name, and reads the two
 * service addresses from the current build settings.
 */
#include "core/flogs/FlogsConfig.hpp"

#include "core/build/BuildSettings.hpp"
#include "core/errors/SystemExceptions.hpp"

namespace Quillhaven::QuillCore::Flogs {

FlogsConfig::FlogsConfig(std::string flogsUri, std::string projectName)
    : _flogsUri(std::move(flogsUri)), _projectName(std::move(projectName))
{
    // Checks the members, because the parameters have been moved from by now.
    Validate(_flogsUri, _projectName);
}

void FlogsConfig::Validate(std::string_view flogsUri, std::string_view projectName)
{
    // The address is checked first, so with both empty only its error is raised.
    if (flogsUri.empty()) {
        Raise(ArgumentNullException::WithMessage("FlogsURI can not be null or empty!"));
    }
    if (projectName.empty()) {
        Raise(ArgumentNullException::WithMessage("ProjectName can not be null or empty!"));
    }
}

std::string FlogsConsts::FLOGS_PRODUCTION_ENDPOINT()
{
    return BuildUtils::BuildSettings::Current().RemoteLogEndpointProduction;
}

std::string FlogsConsts::FLOGS_DEVELOPER_ENDPOINT()
{
    return BuildUtils::BuildSettings::Current().RemoteLogEndpointDevelopment;
}

} // namespace Quillhaven::QuillCore::Flogs
