/*
 * Puts a guard in front of a protocol client so that its sends report failure only through the
 * returned task. The three send methods pass a lambda to Guard, which runs it at once and copies
 * the outcome of the inner task to a task of its own. Version and the handler registrations are
 * forwarded directly. The two concrete facades build their client from a configuration and one of
 * two transports.
 */
#pragma once

#include "core/flogs/FlogsManagerV1.hpp"
#include "core/flogs/FlogsManagerV2.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"

#include <concepts>
#include <memory>

namespace Quillhaven::QuillCore::Flogs {

/// Wraps a client so that nothing it does can raise to the caller: every failure, including one raised by
/// the call itself ("StackTrace can not be null!"), becomes a rejected task.
template <class T>
    requires std::derived_from<T, FlogsManagerBase>
class FlogsManagerFacadeBase : public IFlogsManager {
public:
    explicit FlogsManagerFacadeBase(std::shared_ptr<T> manager) : flogsManager(std::move(manager))
    {
        // The member is tested, not the parameter, because manager has been moved from by now and
        // would look null even for a valid client.
        if (!flogsManager) {
            Raise(ArgumentNullException::WithMessage("flogsManager can not be null!"));
        }
    }

    std::string Version() const override { return flogsManager->Version(); }
    Engine::HandlerId AddOnSendException(FlogsErrorHandler handler) override
    {
        // The handler is registered on the wrapped client, so the sender it receives is that
        // client and not this facade.
        return flogsManager->AddOnSendException(std::move(handler));
    }
    void RemoveOnSendException(Engine::HandlerId id) override { flogsManager->RemoveOnSendException(id); }
    Engine::HandlerId AddOnSendCrash(FlogsErrorHandler handler) override
    {
        return flogsManager->AddOnSendCrash(std::move(handler));
    }
    void RemoveOnSendCrash(Engine::HandlerId id) override { flogsManager->RemoveOnSendCrash(id); }

    QuillTasks::QuillTaskPtr<> Send(const std::string& logType, const std::string& log,
                                   const std::optional<FlogsFields>& additionalFields = std::nullopt) override
    {
        // Capturing by reference is enough here because Guard calls the lambda before it returns.
        return Guard([&] { return flogsManager->Send(logType, log, additionalFields); });
    }
    QuillTasks::QuillTaskPtr<> SendException(const ExceptionPtr& e,
                                            const std::optional<FlogsFields>& additionalFields = std::nullopt) override
    {
        return Guard([&] { return flogsManager->SendException(e, additionalFields); });
    }
    QuillTasks::QuillTaskPtr<> SendCrash(const ExceptionPtr& e,
                                        const std::optional<FlogsFields>& additionalFields = std::nullopt) override
    {
        return Guard([&] { return flogsManager->SendCrash(e, additionalFields); });
    }

    // Must stay non-null, since every method dereferences it unchecked. A send made directly
    // through this member bypasses Guard.
    std::shared_ptr<T> flogsManager;

private:
    template <class Call>
    QuillTasks::QuillTaskPtr<> Guard(Call&& call)
    {
        // The copies of result held by the callbacks settle the same task that is returned below,
        // so they can do it after this function has ended.
        QuillTasks::QuillTaskCompletionSource<> result;
        try {
            QuillTasks::QuillTaskPtr<> inner = call();
            inner->Done([result]() mutable { result.Resolve(); });
            inner->Fail([result](const AggregateExceptionPtr& error) mutable { result.SetError(error); });
        } catch (...) {
            // Reached when call() raises instead of returning a task: for an error without stack
            // trace, SendException raises and the caller gets a task rejected with that error.
            result.SetError(ToException(std::current_exception()));
        }
        return result.Task();
    }
};

class FlogsManagerV1Facade : public FlogsManagerFacadeBase<FlogsManagerV1> {
public:
    // The client is created here, outside Guard, so a refused configuration or transport raises
    // from this constructor. The type of httpManager picks the transport, so a bare nullptr would
    // be ambiguous between the two overloads.
    FlogsManagerV1Facade(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpConnection> httpManager)
        : FlogsManagerFacadeBase(std::make_shared<FlogsManagerV1>(std::move(flogsConfig), std::move(httpManager)))
    {
    }
    FlogsManagerV1Facade(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
        : FlogsManagerFacadeBase(std::make_shared<FlogsManagerV1>(std::move(flogsConfig), std::move(httpManager)))
    {
    }
};

class FlogsManagerV2Facade : public FlogsManagerFacadeBase<FlogsManagerV2> {
public:
    FlogsManagerV2Facade(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpConnection> httpManager)
        : FlogsManagerFacadeBase(std::make_shared<FlogsManagerV2>(std::move(flogsConfig), std::move(httpManager)))
    {
    }
    FlogsManagerV2Facade(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
        : FlogsManagerFacadeBase(std::make_shared<FlogsManagerV2>(std::move(flogsConfig), std::move(httpManager)))
    {
    }
};

} // namespace Quillhaven::QuillCore::Flogs
