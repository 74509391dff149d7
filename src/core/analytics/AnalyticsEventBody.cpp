#include "core/analytics/AnalyticsEventBody.hpp"

#include "core/utils/TextEncoding.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Quillhaven::QuillCore::AnalyticsSystem {

namespace {

nlohmann::ordered_json ToJson(const AnalyticsValue& value)
{
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else {
                return v;
            }
        },
        value);
}

} // namespace

std::string WriteAnalyticsEventBody(const IAnalyticsEvent& analyticsEvent, const Utils::JsonLibrarySerializer& serializer)
{
    nlohmann::ordered_json members = nlohmann::ordered_json::object();
    for (const AnalyticsEventParameter& parameter : analyticsEvent.EventParameters()) {
        std::string fullKey = parameter.GetFullKey();
        if (members.contains(fullKey)) {
            Raise(ArgumentException(fmt::format("An item with the same key has already been added. Key: {0}", fullKey)));
        }
        members.emplace(std::move(fullKey), ToJson(parameter.value));
    }
    nlohmann::ordered_json body = nlohmann::ordered_json::array();
    body.push_back(std::move(members));
    return Utils::DecodeText(serializer.Serialize(body), serializer.Encoding());
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
