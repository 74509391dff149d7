/*
 * Builds one analytics event through chained setters and keeps a failure in a setter from reaching
 * the caller. Each setter hands its work as a lambda to Guard, which runs it at once, catches
 * whatever it throws, passes that to SendExceptionToFlogsAndConsole and then returns *this. The
 * event is created once in the constructor and not replaced, so a pointer taken from
 * analyticsEvent() also shows what later setters change.
 */
#include "core/analytics/QuillAnalyticsEventFacade.hpp"

#include "core/analytics/AnalyticsManagerFacade.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

QuillAnalyticsEventFacade::QuillAnalyticsEventFacade(Flogs::IFlogsManagerPtr flogsManager)
    : _analyticsEvent(std::make_shared<QuillAnalyticsEvent>("base")), _flogsManager(std::move(flogsManager))
{
    // Tests the member because the parameter has already been moved from. A constructed facade
    // therefore has a manager, which the error path in Guard passes on without checking.
    if (!_flogsManager) {
        Raise(ArgumentNullException::WithMessage("flogsManager can not be null!"));
    }
}

void QuillAnalyticsEventFacade::SendExceptionToFlogsAndConsole(std::exception_ptr error)
{
    AnalyticsManagerFacade::SendExceptionToFlogs(_flogsManager, ToException(error));
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetAge(std::int32_t age)
{
    return Guard([&] { _analyticsEvent->SetAge(age); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetLevel(std::int32_t level)
{
    return Guard([&] { _analyticsEvent->SetLevel(level); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetPartner(std::string partner)
{
    // The lambda captures by reference and moves from the parameter; that holds only because Guard
    // calls it before this method returns.
    return Guard([&] { _analyticsEvent->SetPartner(std::move(partner)); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetRegDate(std::int32_t regdate)
{
    return Guard([&] { _analyticsEvent->SetRegDate(regdate); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetSex(AnalyticsConstants::Sex sex)
{
    return Guard([&] { _analyticsEvent->SetSex(sex); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetSubEnvinoment(std::string subenvironment)
{
    return Guard([&] { _analyticsEvent->SetSubEnvinoment(std::move(subenvironment)); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetUid(std::string uid)
{
    return Guard([&] { _analyticsEvent->SetUid(std::move(uid)); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetSolvency(std::int32_t value)
{
    return Guard([&] { _analyticsEvent->SetSolvency(value); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::SetCountry(std::string country)
{
    return Guard([&] { _analyticsEvent->SetCountry(std::move(country)); });
}

QuillAnalyticsEventFacade& QuillAnalyticsEventFacade::AddEventParameter(std::string key, AnalyticsValue val,
                                                                        std::string postfix)
{
    return Guard([&] { _analyticsEvent->AddEventParameter(std::move(key), std::move(val), std::move(postfix), false); });
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
