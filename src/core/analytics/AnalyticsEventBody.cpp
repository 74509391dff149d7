/*
 * Turns one event into the text that is posted. Each parameter becomes a member of an
 * insertion-ordered JSON object, which is wrapped in an array and serialised.
 */
#include "core/analytics/AnalyticsEventBody.hpp"

#include "core/utils/TextEncoding.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Quillhaven::QuillCore::AnalyticsSystem {

namespace {

// The visitor names its return type because its branches yield different types; a missing value
// becomes JSON null.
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
    // Starting from an explicit object, not a null value, makes an event without parameters come
    // out as [{}].
    nlohmann::ordered_json members = nlohmann::ordered_json::object();
    for (const AnalyticsEventParameter& parameter : analyticsEvent.EventParameters()) {
        std::string fullKey = parameter.GetFullKey();
        // Uniqueness is judged on the full key: "a" with "/b" and "a/b" with no postfix collide
        // although their plain keys differ.
        if (!members.emplace(fullKey, ToJson(parameter.value)).second) {
            Raise(ArgumentException(fmt::format("An item with the same key has already been added. Key: {0}", fullKey)));
        }
    }
    nlohmann::ordered_json body = nlohmann::ordered_json::array();
    body.push_back(std::move(members));
    // The JSON text is UTF-8 already; encoding it to bytes and decoding it again would only copy it twice.
    if (serializer.Encoding() == Utils::TextEncoding::Utf8) {
        return serializer.SerializeString(body);
    }
    return Utils::DecodeText(serializer.Serialize(body), serializer.Encoding());
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
