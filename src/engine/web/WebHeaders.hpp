#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine::Web {

/// Header fields in the order they were set or received; each name appears once.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// ASCII case-insensitive comparison, as header names are compared on the wire.
bool HeaderNameEquals(std::string_view a, std::string_view b);

/// The value stored under name (compared case-insensitively), if any.
std::optional<std::string> FindHeader(const HeaderList& headers, std::string_view name);

} // namespace Engine::Web
