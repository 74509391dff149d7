#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::Utils {

/// Byte encodings of text. Text inside the library is UTF-8 std::string.
enum class TextEncoding { Utf8, Utf16LittleEndian };

using Bytes = std::vector<std::uint8_t>;

/// Encodes UTF-8 text. Invalid UTF-8 raises a format error (for UTF-8 output too, so that what leaves the
/// library is always well formed).
Bytes EncodeText(std::string_view text, TextEncoding encoding = TextEncoding::Utf8);
/// Decodes bytes into UTF-8 text. Malformed input (bad UTF-8, an odd UTF-16 byte count, a lone surrogate)
/// raises a format error.
std::string DecodeText(const Bytes& bytes, TextEncoding encoding = TextEncoding::Utf8);

/// Number of UTF-16 code units the UTF-8 text would take: what the platform counts as characters.
/// Malformed sequences count one unit per byte, so the result is a safe size estimate for any input.
std::size_t Utf16Length(std::string_view text);

/// Returned by ReadCodePoint for a malformed sequence.
inline constexpr char32_t InvalidCodePoint = 0xFFFFFFFF;
/// Decodes the code point at pos and moves pos past it; on a malformed sequence returns InvalidCodePoint
/// and moves one byte on. pos must be inside the text.
char32_t ReadCodePoint(std::string_view text, std::size_t& pos);
/// Appends the UTF-8 form of a code point (U+0000..U+10FFFF, no surrogates).
void AppendCodePoint(std::string& text, char32_t codePoint);

/// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

} // namespace Quillhaven::QuillCore::Utils
