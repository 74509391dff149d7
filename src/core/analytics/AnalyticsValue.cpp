/*
 * Turns a stored parameter value into display text by visiting whichever alternative the variant
 * holds.
 */
#include "core/analytics/AnalyticsValue.hpp"

#include <type_traits>

namespace Quillhaven::QuillCore::AnalyticsSystem {

std::string ValueText(const AnalyticsValue& value)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else {
                // Integers of each width end here. The bool branch has to come earlier, because
                // std::to_string would print true as "1".
                return std::to_string(v);
            }
        },
        value);
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
