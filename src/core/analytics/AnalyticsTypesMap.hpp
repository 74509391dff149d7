#pragma once

#include "core/utils/TypeExtentions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// The postfix AddEventParameterAutoPostfix gives a value of static type T: 16-, 32- and 64-bit integers
/// get the unsigned postfixes whatever their signedness ("/ui16", "/ui32", "/ui64"), booleans "/b", text
/// the empty postfix. Other types (8-bit integers, characters, floating-point numbers, dates) have none.
template <class T>
inline constexpr bool IsAnalyticsText =
    std::is_same_v<std::remove_cvref_t<T>, std::string> || std::is_same_v<std::remove_cvref_t<T>, std::string_view>
    || std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

template <class T>
constexpr std::optional<std::string_view> TypesMapPostfix()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return "/b";
    } else if constexpr (IsAnalyticsText<T>) {
        return "";
    } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, char> && !std::is_same_v<U, wchar_t>
                         && !std::is_same_v<U, char8_t> && !std::is_same_v<U, char16_t>
                         && !std::is_same_v<U, char32_t>) {
        if constexpr (sizeof(U) == 2) {
            return "/ui16";
        } else if constexpr (sizeof(U) == 4) {
            return "/ui32";
        } else if constexpr (sizeof(U) == 8) {
            return "/ui64";
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
}

/// The full name a type goes by in the service's error texts ("System.Single" for float).
template <class T>
std::string AnalyticsTypeFullName()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, float>) {
        return "System.Single";
    } else if constexpr (std::is_same_v<U, double> || std::is_same_v<U, long double>) {
        return "System.Double";
    } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, char16_t>) {
        return "System.Char";
    } else if constexpr (std::is_same_v<U, signed char>) {
        return "System.SByte";
    } else if constexpr (std::is_same_v<U, unsigned char>) {
        return "System.Byte";
    } else {
        return Utils::TypeExtentions::DemangledName(typeid(U));
    }
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
