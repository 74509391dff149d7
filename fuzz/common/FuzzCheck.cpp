/*
 * Prints the property and any detail by explicit length, since a string_view need not be
 * null-terminated, and flushes before aborting.
 */
#include "common/FuzzCheck.hpp"

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

void Fail(std::string_view property, std::string_view detail)
{
    std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(property.size()), property.data());
    if (!detail.empty()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::fflush(stderr);
    std::abort();
}

} // namespace Fuzz
