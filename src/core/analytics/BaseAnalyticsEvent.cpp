/*
 * Stores an event's type and parameters and sends both adding overloads through one checked path.
 * Key and value are checked first, then duplicates, and the map is written last, so a refused call
 * leaves the parameters unchanged. The text form is built by walking the map in insertion order.
 */
#include "core/analytics/BaseAnalyticsEvent.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

BaseAnalyticsEvent::BaseAnalyticsEvent(std::string type) : _eventType(std::move(type))
{
    if (_eventType.empty()) {
        Raise(ArgumentNullException::WithMessage("type can not be null or emprty!"));
    }
    // The game's events end up with about twenty parameters once the manager has completed them.
    _eventParameters.Reserve(24);
}

void BaseAnalyticsEvent::AddEventParameter(const AnalyticsEventParameter& parameter, bool canOverride)
{
    AddEventParameter(parameter.key, parameter.value, parameter.postfix, canOverride);
}

void BaseAnalyticsEvent::AddEventParameter(std::string key, AnalyticsValue value, std::string postfix,
                                           bool canOverride)
{
    if (key.empty()) {
        Raise(ArgumentNullException::WithMessage("key can not be null or emprty!"));
    }
    if (IsMissing(value)) {
        Raise(ArgumentNullException::WithMessage("value can not be null!"));
    }
    if (!canOverride) {
        // Without canOverride, a duplicate key raises with the value already stored, not the new
        // one. With it, the lookup is skipped and Set replaces the entry.
        if (const AnalyticsEventParameter* existing = _eventParameters.Find(key)) {
            Raise(AnalyticsEventParameterAlreadyExistsException(key, ValueText(existing->value)));
        }
    }
    _eventParameters.Set(AnalyticsEventParameter(std::move(key), std::move(value), std::move(postfix)));
}

std::string BaseAnalyticsEvent::ToString() const
{
    std::string text(ClassName());
    text += ' ';
    for (const auto& parameter : _eventParameters) {
        text += parameter.key;
        text += ':';
        text += ValueText(parameter.value);
        // No separator before the postfix: key "a", value 7 and postfix "/ui32" give "a:7/ui32;".
        text += parameter.postfix;
        text += ';';
    }
    return text;
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
