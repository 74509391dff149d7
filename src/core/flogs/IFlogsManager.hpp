#pragma once

#include "core/errors/Exception.hpp"
#include "core/network/HttpUtils.hpp"
#include "core/tasks/IQuillTask.hpp"
#include "engine/runtime/Event.hpp"

#include <functional>
#include <optional>
#include <string>

namespace Quillhaven::QuillCore::Flogs {

class IFlogsManager;

/// Extra fields of a report, sent before the client's own, in map order.
using FlogsFields = HttpSystem::StringMap;
/// (sender, error): run before a report is sent, with the error it reports.
using FlogsErrorHandler = std::function<void(IFlogsManager& sender, const ExceptionPtr& error)>;

/// A client of the remote log service. Reports are single attempts: nothing is queued or retried.
class IFlogsManager {
public:
    virtual ~IFlogsManager() = default;

    virtual std::string Version() const = 0;
    virtual Engine::HandlerId AddOnSendException(FlogsErrorHandler handler) = 0;
    virtual void RemoveOnSendException(Engine::HandlerId id) = 0;
    virtual Engine::HandlerId AddOnSendCrash(FlogsErrorHandler handler) = 0;
    virtual void RemoveOnSendCrash(Engine::HandlerId id) = 0;

    virtual QuillTasks::QuillTaskPtr<> Send(const std::string& logType, const std::string& log,
                                           const std::optional<FlogsFields>& additionalFields = std::nullopt) = 0;
    virtual QuillTasks::QuillTaskPtr<> SendException(const ExceptionPtr& e,
                                                    const std::optional<FlogsFields>& additionalFields = std::nullopt) = 0;
    virtual QuillTasks::QuillTaskPtr<> SendCrash(const ExceptionPtr& e,
                                                const std::optional<FlogsFields>& additionalFields = std::nullopt) = 0;
};

using IFlogsManagerPtr = std::shared_ptr<IFlogsManager>;

} // namespace Quillhaven::QuillCore::Flogs
