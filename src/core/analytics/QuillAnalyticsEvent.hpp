/*
 * Declares the general event, which adds chainable setters for common parameters to the base
 * class's storage. The setters all go through the base's duplicate check, so each key can be set
 * once per event.
 */
#pragma once

#include "core/analytics/AnalyticsConstants.hpp"
#include "core/analytics/BaseAnalyticsEvent.hpp"

#include <memory>
#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// The general event. Each setter adds one parameter without overriding and returns the event for chaining.
class QuillAnalyticsEvent : public BaseAnalyticsEvent {
public:
    explicit QuillAnalyticsEvent(std::string eventType) : BaseAnalyticsEvent(std::move(eventType)) {}

    // The setters return QuillAnalyticsEvent&, so in a chain on a derived event the derived
    // class's own setters have to come first.
    QuillAnalyticsEvent& SetSubEnvinoment(std::string subenvironment);
    QuillAnalyticsEvent& SetUid(std::string uid);
    QuillAnalyticsEvent& SetSex(AnalyticsConstants::Sex sex);
    QuillAnalyticsEvent& SetCountry(std::string country);
    QuillAnalyticsEvent& SetSolvency(std::int32_t value);
    QuillAnalyticsEvent& SetAge(std::int32_t age);
    QuillAnalyticsEvent& SetLevel(std::int32_t level);
    QuillAnalyticsEvent& SetPartner(std::string partner);
    QuillAnalyticsEvent& SetRegDate(std::int32_t regdate);
    QuillAnalyticsEvent& SetOS(std::string osVersion);
    QuillAnalyticsEvent& SetBuildVersion(std::string buildVersion);

protected:
    // A derived event that does not override this would appear in console text under this name.
    std::string_view ClassName() const override { return "QuillAnalyticsEvent"; }
};

using QuillAnalyticsEventPtr = std::shared_ptr<QuillAnalyticsEvent>;

} // namespace Quillhaven::QuillCore::AnalyticsSystem
