/*
 * Converts between UTF-8 text and UTF-8 or little-endian UTF-16 bytes, with one strict UTF-8
 * decoder behind the reading of text. NextCodePoint reports bad input through a marker value, and
 * its callers decide what that means: the conversions raise a format error with the byte offset,
 * IsValidUtf8 answers false, and Utf16Length counts one unit and goes on. AppendUtf8 is the
 * reverse step and checks nothing, so its callers must pass valid code points.
 */
#include "core/utils/TextEncoding.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::Utils {

namespace {

constexpr char32_t Invalid = InvalidCodePoint;

// Decodes one code point at pos and advances past it; Invalid (advancing one byte) on a malformed sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& pos)
{
    // Where char is signed, bytes from 0x80 up would read as negative numbers and fail the
    // comparisons below, hence the cast.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The high bits of the lead byte give the length and its low bits start the value. minimum is
    // the smallest code point that needs that length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return Invalid;
    }
    // This check keeps the loop below from reading past the end of the text.
    if (pos + length > text.size()) {
        ++pos;
        return Invalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so a good character right after a broken sequence is
            // still decoded.
            ++pos;
            return Invalid;
        }
        // Each continuation byte adds six bits: for E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // The lower bound rejects overlong forms: C0 80 would decode to 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return Invalid;
    }
    pos += length;
    return value;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: shifted right by six it leaves 3, and its low six bits are 0x29.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

[[noreturn]] void Malformed(const char* what, std::size_t offset)
{
    Raise(FormatException(fmt::format("Malformed {} at byte {}", what, offset)));
}

void RequireUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        if (NextCodePoint(text, pos) == Invalid) {
            Malformed("UTF-8", start);
        }
    }
}

void PushUnit(Bytes& out, char16_t unit)
{
    // The low byte goes first, so U+20AC is stored as AC 20.
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

} // namespace

char32_t ReadCodePoint(std::string_view text, std::size_t& pos) { return NextCodePoint(text, pos); }
void AppendCodePoint(std::string& text, char32_t codePoint) { AppendUtf8(text, codePoint); }

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (NextCodePoint(text, pos) == Invalid) {
            return false;
        }
    }
    return true;
}

std::size_t Utf16Length(std::string_view text)
{
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = NextCodePoint(text, pos);
        // Code points from U+10000 up take a surrogate pair. The marker is numerically above that
        // bound too, so it has to be ruled out by name.
        units += (cp != Invalid && cp >= 0x10000) ? 2 : 1;
    }
    return units;
}

Bytes EncodeText(std::string_view text, TextEncoding encoding)
{
    Bytes out;
    if (encoding == TextEncoding::Utf8) {
        RequireUtf8(text);
        out.assign(text.begin(), text.end());
        return out;
    }
    // Two bytes per input byte is an upper bound: ASCII needs exactly that, and longer sequences
    // need less.
    out.reserve(text.size() * 2);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t cp = NextCodePoint(text, pos);
        if (cp == Invalid) {
            Malformed("UTF-8", start);
        }
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits give the unit D83D and its lower
            // ten give DE00.
            cp -= 0x10000;
            PushUnit(out, static_cast<char16_t>(0xD800 + (cp >> 10)));
            PushUnit(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            PushUnit(out, static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string DecodeText(const Bytes& bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        std::string text(bytes.begin(), bytes.end());
        RequireUtf8(text);
        return text;
    }
    // An even size guarantees that bytes[i + 1] exists in every round of the loop.
    if (bytes.size() % 2 != 0) {
        Malformed("UTF-16 (odd byte count)", bytes.size() - 1);
    }
    // A byte order mark gets no special treatment and is decoded as an ordinary U+FEFF.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate needs two more bytes after its own; as the last unit it has no
            // partner.
            if (i + 3 >= bytes.size()) {
                Malformed("UTF-16 surrogate pair", i);
            }
            char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            if (low < 0xDC00 || low > 0xDFFF) {
                Malformed("UTF-16 surrogate pair", i);
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            // The low surrogate is used up here, and the loop header then steps over the high one.
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            Malformed("UTF-16 surrogate pair", i);
        }
        AppendUtf8(text, unit);
    }
    return text;
}

} // namespace Quillhaven::QuillCore::Utils
