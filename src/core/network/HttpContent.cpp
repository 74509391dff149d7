/*
 * Decodes body bytes to UTF-8 text by their declared charset, and builds text bodies that declare
 * theirs. ReadAsString picks one of three local decoders, which replace what they cannot read
 * instead of failing. Only an unsupported charset name raises.
 */
#include "core/network/HttpContent.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <algorithm>
#include <cctype>

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

std::string DecodeUtf8Lenient(const Utils::Bytes& bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // Valid text is copied as it is; the slower loop below runs only when something needs
    // replacing.
    if (Utils::IsValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t codePoint = Utils::ReadCodePoint(text, pos);
        Utils::AppendCodePoint(out, codePoint == Utils::InvalidCodePoint ? replacementCharacter : codePoint);
    }
    return out;
}

std::string DecodeUtf16LittleEndianLenient(const Utils::Bytes& bytes)
{
    std::size_t pos = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    std::string out;
    out.reserve(bytes.size() / 2);
    while (pos + 1 < bytes.size()) {
        // The low byte comes first: 41 00 is U+0041.
        const char32_t unit = bytes[pos] | (bytes[pos + 1] << 8);
        pos += 2;
        // A high surrogate needs a low one after it. If none follows, only the high unit is
        // replaced and the next unit is decoded on its own, so D83D 0041 gives U+FFFD and then
        // "A".
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < bytes.size()) {
            const char32_t low = bytes[pos] | (bytes[pos + 1] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                pos += 2;
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                Utils::AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        Utils::AppendCodePoint(out, unit >= 0xD800 && unit <= 0xDFFF ? replacementCharacter : unit);
    }
    // An odd byte left at the end is half a unit and becomes one replacement character.
    if (pos < bytes.size()) {
        Utils::AppendCodePoint(out, replacementCharacter);
    }
    return out;
}

std::string DecodeSingleByte(const Utils::Bytes& bytes, bool latin1)
{
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        // Latin-1 byte values equal their code points, so E9 becomes U+00E9. In ASCII mode, bytes
        // from 80 up become a question mark.
        Utils::AppendCodePoint(out, byte < 0x80 || latin1 ? char32_t(byte) : char32_t('?'));
    }
    return out;
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string_view CharSetName(Utils::TextEncoding encoding)
{
    return encoding == Utils::TextEncoding::Utf16LittleEndian ? "utf-16" : "utf-8";
}

std::string HttpContent::ReadAsString() const
{
    const auto contentType = _headers.ContentType();
    // Lowered so that "UTF-8" and "utf-8" select the same decoder.
    const std::string charSet = contentType ? Lower(contentType->CharSet().value_or("")) : std::string();
    if (charSet.empty() || charSet == "utf-8" || charSet == "utf8") {
        return DecodeUtf8Lenient(_bytes);
    }
    if (charSet == "utf-16" || charSet == "utf-16le" || charSet == "unicode") {
        return DecodeUtf16LittleEndianLenient(_bytes);
    }
    if (charSet == "us-ascii" || charSet == "ascii") {
        return DecodeSingleByte(_bytes, false);
    }
    if (charSet == "iso-8859-1" || charSet == "latin1") {
        return DecodeSingleByte(_bytes, true);
    }
    // Reached for an empty body too, since the charset is judged before the bytes.
    Raise(InvalidOperationException("The character set provided in ContentType is invalid."));
}

StringContent::StringContent(std::string_view text, Utils::TextEncoding encoding, std::string mediaType)
    : HttpContent(Utils::EncodeText(text, encoding))
{
    MediaTypeHeaderValue contentType{std::move(mediaType)};
    // Both names CharSetName can return are ones ReadAsString decodes, so the text can be read
    // back.
    contentType.CharSet(std::string(CharSetName(encoding)));
    Headers().ContentType(contentType);
}

} // namespace Quillhaven::QuillCore::HttpSystem
