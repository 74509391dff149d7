#pragma once

#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/flogs/IFlogsManager.hpp"

#include <exception>
#include <memory>
#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// An event whose setters never fail: an error is written to the console and reported through the flogs
/// manager, and the event goes on without that parameter.
class QuillAnalyticsEventFacade {
public:
    /// Creates the "base" event, then refuses a missing manager ("flogsManager can not be null!").
    explicit QuillAnalyticsEventFacade(Flogs::IFlogsManagerPtr flogsManager);

    const QuillAnalyticsEventPtr& analyticsEvent() const { return _analyticsEvent; }

    QuillAnalyticsEventFacade& SetAge(std::int32_t age);
    QuillAnalyticsEventFacade& SetLevel(std::int32_t level);
    QuillAnalyticsEventFacade& SetPartner(std::string partner);
    QuillAnalyticsEventFacade& SetRegDate(std::int32_t regdate);
    QuillAnalyticsEventFacade& SetSex(AnalyticsConstants::Sex sex);
    QuillAnalyticsEventFacade& SetSubEnvinoment(std::string subenvironment);
    QuillAnalyticsEventFacade& SetUid(std::string uid);
    QuillAnalyticsEventFacade& SetSolvency(std::int32_t value);
    QuillAnalyticsEventFacade& SetCountry(std::string country);
    QuillAnalyticsEventFacade& AddEventParameter(std::string key, AnalyticsValue val, std::string postfix);
    template <class T>
    QuillAnalyticsEventFacade& AddEventParameterAutoPostfix(std::string key, const T& val)
    {
        return Guard([&] { _analyticsEvent->AddEventParameterAutoPostfix(std::move(key), val, false); });
    }

private:
    template <class Call>
    QuillAnalyticsEventFacade& Guard(Call&& call)
    {
        try {
            call();
        } catch (...) {
            SendExceptionToFlogsAndConsole(std::current_exception());
        }
        return *this;
    }
    void SendExceptionToFlogsAndConsole(std::exception_ptr error);

    QuillAnalyticsEventPtr _analyticsEvent;
    Flogs::IFlogsManagerPtr _flogsManager;
};

using QuillAnalyticsEventFacadePtr = std::shared_ptr<QuillAnalyticsEventFacade>;

} // namespace Quillhaven::QuillCore::AnalyticsSystem
