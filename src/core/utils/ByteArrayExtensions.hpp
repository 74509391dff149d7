#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Quillhaven::QuillCore::Utils {

class ByteArrayExtensions {
public:
    /// Two lower-case hexadecimal digits per byte, no separators: {0x0A, 0xFF} -> "0aff".
    static std::string ToPrettyString(std::span<const std::uint8_t> bytes);
};

} // namespace Quillhaven::QuillCore::Utils
