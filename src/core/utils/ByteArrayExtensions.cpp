/*
 * Renders bytes as hexadecimal text by looking up the high, then the low four bits of each in a
 * digit table.
 */
#include "core/utils/ByteArrayExtensions.hpp"

namespace Quillhaven::QuillCore::Utils {

std::string ByteArrayExtensions::ToPrettyString(std::span<const std::uint8_t> bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    return out;
}

} // namespace Quillhaven::QuillCore::Utils
