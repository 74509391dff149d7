/*
 * Implements the general event's setters as thin wrappers that pair a fixed key with a value and a
 * postfix. Each ends in the base class's checked adding path with canOverride false, so a second
 * call to the same setter raises and keeps the first value. The setters can be called in any
 * order, and that order becomes the parameters' order.
 */
#include "core/analytics/QuillAnalyticsEvent.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

namespace {
// The adding calls take std::string, and a string_view does not convert to it implicitly.
std::string Key(std::string_view key) { return std::string(key); }
} // namespace

QuillAnalyticsEvent& QuillAnalyticsEvent::SetSubEnvinoment(std::string subenvironment)
{
    AddEventParameter(Key(AnalyticsConstants::SubenvironmentKey), std::move(subenvironment), "/pd16", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetUid(std::string uid)
{
    // The value is text, so the automatic postfix comes out empty.
    AddEventParameterAutoPostfix(Key(AnalyticsConstants::UidKey), uid, false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetSex(AnalyticsConstants::Sex sex)
{
    // The cast stores the enumerator's number as a 32-bit signed integer.
    AddEventParameter(Key(AnalyticsConstants::SexKey), static_cast<std::int32_t>(sex), "", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetCountry(std::string country)
{
    AddEventParameter(Key(AnalyticsConstants::CountryKey), std::move(country), "/pd16", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetSolvency(std::int32_t value)
{
    // The empty postfix is passed explicitly; AddEventParameterAutoPostfix would give a 32-bit
    // integer "/ui32" instead. The same holds for the other integer setters here.
    AddEventParameter(Key(AnalyticsConstants::SolvencyKey), value, "", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetAge(std::int32_t age)
{
    AddEventParameter(Key(AnalyticsConstants::AgeKey), age, "", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetLevel(std::int32_t level)
{
    AddEventParameter(Key(AnalyticsConstants::LevelKey), level, "", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetPartner(std::string partner)
{
    AddEventParameterAutoPostfix(Key(AnalyticsConstants::PartnerKey), partner, false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetRegDate(std::int32_t regdate)
{
    AddEventParameter(Key(AnalyticsConstants::RegdateKey), regdate, "", false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetOS(std::string osVersion)
{
    AddEventParameter(Key(AnalyticsConstants::OSKey), std::move(osVersion), std::string(AnalyticsConstants::OSPostfix),
                      false);
    return *this;
}

QuillAnalyticsEvent& QuillAnalyticsEvent::SetBuildVersion(std::string buildVersion)
{
    AddEventParameter(Key(AnalyticsConstants::BuildVersionKey), std::move(buildVersion),
                      std::string(AnalyticsConstants::BuildVersionPostfix), false);
    return *this;
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
