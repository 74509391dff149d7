#pragma once

#include "core/flogs/FlogsManagerBase.hpp"

namespace Quillhaven::QuillCore::Flogs {

/// Protocol version 2, the game's: POST to the add-log address with the fields in the query
/// (the caller's, then project, type and v=2) and the cleaned log text as a text/plain UTF-8 body.
class FlogsManagerV2 : public FlogsManagerBase {
public:
    FlogsManagerV2(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpConnection> httpManager)
        : FlogsManagerBase(std::move(flogsConfig), std::move(httpManager))
    {
    }

    FlogsManagerV2(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
        : FlogsManagerBase(std::move(flogsConfig), std::move(httpManager))
    {
    }

    std::string Version() const override { return "2"; }
    /// Never raises: every failure rejects the task. The HTTP status is not looked at; the answer's text
    /// decides (IsResponceSuccess), otherwise UnexpectedServerResponceException of that text.
    QuillTasks::QuillTaskPtr<> Send(const std::string& logType, const std::string& log,
                                   const std::optional<FlogsFields>& additionalFields = std::nullopt) override;
};

} // namespace Quillhaven::QuillCore::Flogs
