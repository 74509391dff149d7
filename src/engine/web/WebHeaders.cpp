/*
 * Compares and looks up header names without regard to ASCII case. FindHeader scans the list in
 * order and returns a copy of the first match, which stays valid when the list changes.
 */
#include "engine/web/WebHeaders.hpp"

#include <algorithm>

namespace Engine::Web {

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool HeaderNameEquals(std::string_view a, std::string_view b)
{
    // The size check must come first, as std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::optional<std::string> FindHeader(const HeaderList& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (HeaderNameEquals(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace Engine::Web
