#pragma once

#include "core/flogs/FlogsManagerBase.hpp"
#include "core/network/HttpContent.hpp"

namespace Quillhaven::QuillCore::Flogs {

/// Protocol version 1: POST of a form (the caller's fields, then project, type and log).
class FlogsManagerV1 : public FlogsManagerBase {
public:
    FlogsManagerV1(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpConnection> httpManager)
        : FlogsManagerBase(std::move(flogsConfig), std::move(httpManager))
    {
        SetupHttpHeaders();
    }

    FlogsManagerV1(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
        : FlogsManagerBase(std::move(flogsConfig), std::move(httpManager))
    {
        SetupHttpHeaders();
    }

    std::string Version() const override { return "1"; }
    /// "Content-Type" -> "application/x-www-form-urlencoded"; no send of this transport reads it.
    void SetupHttpHeaders() override;
    /// Never raises: every failure rejects the task. A refused answer rejects with
    /// UnexpectedServerResponceException of "HTTPCode:{0} text: {1}".
    QuillTasks::QuillTaskPtr<> Send(const std::string& logType, const std::string& log,
                                   const std::optional<FlogsFields>& additionalFields = std::nullopt) override;

    /// key=value pairs in map order, both form-escaped, joined with '&', as a UTF-8 text body of media type
    /// application/x-www-form-urlencoded.
    static HttpSystem::HttpContentPtr GenerateContent(const FlogsFields& fields);
};

} // namespace Quillhaven::QuillCore::Flogs
