#pragma once

#include "core/analytics/AnalyticsEventParameter.hpp"
#include "core/analytics/AnalyticsExceptions.hpp"
#include "core/analytics/AnalyticsTypesMap.hpp"
#include "core/analytics/ParameterMap.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

using AnalyticsParameters = ParameterMap<AnalyticsEventParameter>;

/// An event: a type name plus parameters by plain key, in insertion order. Every adding call checks its
/// arguments first and then either adds at the end, replaces in place (canOverride) or raises
/// AnalyticsEventParameterAlreadyExistsException; nothing is partly added.
class IAnalyticsEvent {
public:
    virtual ~IAnalyticsEvent() = default;

    virtual const AnalyticsParameters& EventParameters() const = 0;
    virtual const std::string& EventType() const = 0;
    virtual void AddEventParameter(const AnalyticsEventParameter& parameter, bool canOverride) = 0;
    virtual void AddEventParameter(std::string key, AnalyticsValue value, std::string postfix, bool canOverride) = 0;
    /// The event's class name and its parameters, for console lines only.
    virtual std::string ToString() const = 0;

    /// The postfix is chosen by the static type T (see TypesMapPostfix); a type without one raises
    /// AnalyticsNotSupportedParameterTypeException.
    template <class T>
    void AddEventParameterAutoPostfix(std::string key, const T& value, bool canOverride)
    {
        if (key.empty()) {
            Raise(ArgumentNullException::WithMessage("key can not be null or emprty!"));
        }
        if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
            if (value == nullptr) {
                Raise(ArgumentNullException::WithMessage("value can not be null!"));
            }
        }
        constexpr auto postfix = TypesMapPostfix<T>();
        if constexpr (!postfix.has_value()) {
            Raise(AnalyticsNotSupportedParameterTypeException(AnalyticsTypeFullName<T>(), key));
        } else if constexpr (IsAnalyticsText<T>) {
            AddEventParameter(std::move(key), AnalyticsValue(std::string(value)), std::string(*postfix), canOverride);
        } else {
            AddEventParameter(std::move(key), ToValue(value), std::string(*postfix), canOverride);
        }
    }

private:
    template <class T>
    static AnalyticsValue ToValue(const T& value)
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            return value;
        } else if constexpr (std::is_signed_v<U>) {
            if constexpr (sizeof(U) == 2) {
                return static_cast<std::int16_t>(value);
            } else if constexpr (sizeof(U) == 4) {
                return static_cast<std::int32_t>(value);
            } else {
                return static_cast<std::int64_t>(value);
            }
        } else {
            if constexpr (sizeof(U) == 2) {
                return static_cast<std::uint16_t>(value);
            } else if constexpr (sizeof(U) == 4) {
                return static_cast<std::uint32_t>(value);
            } else {
                return static_cast<std::uint64_t>(value);
            }
        }
    }
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
