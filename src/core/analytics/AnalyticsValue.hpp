#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// A parameter value as the statistics service stores it: text, an integer of a given width and signedness,
/// or a boolean. std::monostate stands for a missing value, which every adding call refuses.
using AnalyticsValue = std::variant<std::monostate, std::string, std::int16_t, std::uint16_t, std::int32_t,
                                    std::uint32_t, std::int64_t, std::uint64_t, bool>;

inline bool IsMissing(const AnalyticsValue& value) { return std::holds_alternative<std::monostate>(value); }

/// Text of a value for console lines and error messages: text as it is, integers in decimal, booleans as
/// "True" / "False", a missing value as the empty text.
std::string ValueText(const AnalyticsValue& value);

} // namespace Quillhaven::QuillCore::AnalyticsSystem
