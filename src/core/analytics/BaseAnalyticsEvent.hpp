/*
 * Gives concrete events their parameter storage, type name and adding rules. A derived class
 * passes its type to the protected constructor and supplies a class name, which ToString prints
 * first.
 */
#pragma once

#include "core/analytics/IAnalyticsEvent.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::AnalyticsSystem {

class BaseAnalyticsEvent : public IAnalyticsEvent {
public:
    const AnalyticsParameters& EventParameters() const override { return _eventParameters; }
    const std::string& EventType() const override { return _eventType; }
    void AddEventParameter(const AnalyticsEventParameter& parameter, bool canOverride) override;
    void AddEventParameter(std::string key, AnalyticsValue value, std::string postfix, bool canOverride) override;
    /// "{class} key:value/postfix;key:value/postfix;..."
    std::string ToString() const override;

protected:
    /// An empty type: argument-null error "type can not be null or emprty!".
    explicit BaseAnalyticsEvent(std::string type);
    virtual std::string_view ClassName() const = 0;

private:
    // Private, so derived events can add parameters only through AddEventParameter and its checks.
    AnalyticsParameters _eventParameters;
    std::string _eventType;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
