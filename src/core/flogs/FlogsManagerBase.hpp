#pragma once

#include "core/flogs/FlogsConfig.hpp"
#include "core/flogs/IFlogsManager.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/network/IHttpManager.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Flogs {

/// What the two protocol versions share: configuration, transport, the two events, the exception log text,
/// the answer rule and the size cuts.
class FlogsManagerBase : public IFlogsManager {
public:
    static constexpr int MAX_LOG_BYTE_SIZE = 2048000;

    Engine::HandlerId AddOnSendException(FlogsErrorHandler handler) override;
    void RemoveOnSendException(Engine::HandlerId id) override;
    Engine::HandlerId AddOnSendCrash(FlogsErrorHandler handler) override;
    void RemoveOnSendCrash(Engine::HandlerId id) override;
    std::string Version() const override { return "base"; }

    /// Raises OnSendException with e, then sends GetLogFromException(e) as an "exception" log. A missing
    /// error is an argument-null error "e"; an error without stack trace raises "StackTrace can not be null!"
    /// to the caller after the event, and nothing is sent.
    QuillTasks::QuillTaskPtr<> SendException(const ExceptionPtr& e,
                                            const std::optional<FlogsFields>& additionalFields = std::nullopt) override;
    /// As SendException, with OnSendCrash and the "crash" log type.
    QuillTasks::QuillTaskPtr<> SendCrash(const ExceptionPtr& e,
                                        const std::optional<FlogsFields>& additionalFields = std::nullopt) override;

    virtual void SetupHttpHeaders() {}
    virtual std::string GenerateFlogsURI(const std::string& flogsUri) const { return flogsUri; }
    /// True when the answer, lower-cased, holds "success" or "accepted"; false for no or empty text.
    virtual bool IsResponceSuccess(const std::optional<std::string>& responce) const;
    static bool ContainsSuccessWord(const std::optional<std::string>& responce);

    /// The error's message, a space, then its first stack-trace line directly followed by the second.
    static std::string GetLogFromException(const Exception& e);
    /// Every control character but line feed and carriage return removed.
    static std::string RemoveControlSymbols(std::string_view text);
    /// Fits source into maxByteSize UTF-8 bytes by keeping its first maxByteSize / 4 UTF-16 code units (at
    /// least one character, never half of one). Returns whether it cut. An empty source: argument-null
    /// error "source cant be null or empty!"; maxByteSize below 1: argument-out-of-range error
    /// "maxByteSize cant be less then 1!".
    static bool CutStringToSize(const std::string& source, std::string& cuttedString, int maxByteSize);
    /// As CutStringToSize, measuring the source after the engine's form escaping and keeping
    /// maxByteSize / 12 code units of the unescaped source.
    static bool CutStringToSizeUrlEncoded(const std::string& source, std::string& cuttedString, int maxByteSize);
    /// The engine's escaping for form data (letters and digits kept, space as '+').
    static std::string FormEscape(std::string_view text);

    const FlogsConfig& Config() const { return *_flogsConfig; }
    const std::optional<FlogsFields>& HttpHeaders() const { return httpHeaders; }

protected:
    /// Refuses, in order: a missing config ("flogsConfig can not be null!"), its empty address or project
    /// (the FlogsConfig messages), a missing transport ("httpManager can not be null!"). A subclass that
    /// overrides SetupHttpHeaders calls it from its own constructor (C++ dispatches to the base here).
    FlogsManagerBase(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpConnection> httpManager);
    /// The same checks, over the frame-driven transport.
    FlogsManagerBase(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpManager> httpManager);

    ~FlogsManagerBase() override;

    /// Raises OnSendException now (with this manager as sender).
    void RaiseSendException(const ExceptionPtr& error);
    /// The answer rule for a response that may arrive after this manager is gone: the manager's own rule
    /// while it lives, the base rule afterwards.
    std::function<bool(const std::optional<std::string>&)> ResponceRule() const;

    FlogsConfigPtr _flogsConfig;
    // Exactly one transport is set, by the constructor used.
    std::shared_ptr<HttpSystem::IHttpConnection> _httpManagerNew;
    std::shared_ptr<HttpSystem::IHttpManager> _httpManagerOld;
    std::optional<FlogsFields> httpHeaders;

private:
    void CheckConfig() const;

    std::shared_ptr<const FlogsManagerBase*> _self;
    Engine::Event<IFlogsManager&, const ExceptionPtr&> _onSendException;
    Engine::Event<IFlogsManager&, const ExceptionPtr&> _onSendCrash;
};

} // namespace Quillhaven::QuillCore::Flogs
