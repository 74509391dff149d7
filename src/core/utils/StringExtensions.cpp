/*
 * Tests, folds, trims and splits UTF-8 text. Comparisons that ignore case fold both sides with
 * FoldCase, which decodes one code point at a time, maps it and encodes it again. The blank test
 * uses the same decoder. SplitCamelCase works on single bytes instead and takes only ASCII letters
 * and digits as signs of a word boundary.
 */
#include "core/utils/StringExtensions.hpp"

#include "core/utils/TextEncoding.hpp"

namespace Quillhaven::QuillCore::Utils {

namespace {

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view str, std::string_view prefix, StringComparison comparison)
{
    if (comparison == StringComparison::Ordinal) {
        return str.starts_with(prefix);
    }
    std::string folded = StringExtensions::FoldCase(str);
    return folded.starts_with(StringExtensions::FoldCase(prefix));
}

} // namespace

bool StringExtensions::IsWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
           || c == 0x3000;
}

char32_t StringExtensions::FoldCase(char32_t c)
{
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    // In these blocks the lower-case letter lies 32 after its capital: U+00C0 becomes U+00E0 and
    // U+0410 becomes U+0430. U+00D7 is the multiplication sign and U+03A2 is unassigned, so both
    // are left out.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F)) {
        return c + 32;
    }
    // This Cyrillic row has a wider distance of 80: U+0401 becomes U+0451.
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    // The excluded code points have no case partner right after them, so the parity rule would map
    // them wrongly; U+0130 would become U+0131, a different letter. U+0178 gets its own case
    // below.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178
        && c != 0x17F) {
        // Latin Extended-A pairs upper/lower as even/odd, except for one run that pairs odd/even.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // U+0100 is even and becomes U+0101, while U+0139 lies in an odd range and becomes U+013A.
        bool isUpper = oddUpper ? (c % 2 == 1) : (c % 2 == 0);
        return isUpper ? c + 1 : c;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    return c;
}

std::string StringExtensions::FoldCase(std::string_view str)
{
    std::string folded;
    folded.reserve(str.size());
    std::size_t pos = 0;
    while (pos < str.size()) {
        std::size_t start = pos;
        char32_t c = ReadCodePoint(str, pos);
        if (c == InvalidCodePoint) {
            // Malformed bytes are copied unchanged, so they still match themselves. The marker
            // value is no code point and must not reach AppendCodePoint.
            folded.append(str.substr(start, pos - start));
        } else {
            AppendCodePoint(folded, FoldCase(c));
        }
    }
    return folded;
}

bool StringExtensions::IsBlank(std::string_view str)
{
    std::size_t pos = 0;
    while (pos < str.size()) {
        char32_t c = ReadCodePoint(str, pos);
        // A malformed byte counts as content, so text holding one is not blank. Empty text skips
        // the loop and is.
        if (c == InvalidCodePoint || !IsWhiteSpace(c)) {
            return false;
        }
    }
    return true;
}

bool StringExtensions::EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return FoldCase(a) == FoldCase(b);
}

bool StringExtensions::ContainsIgnoreCase(std::string_view text, std::string_view part)
{
    // An empty part is found at position 0, so every text contains it.
    return FoldCase(text).find(FoldCase(part)) != std::string::npos;
}

std::string StringExtensions::TrimStart(std::string_view str, std::string_view prefix, StringComparison comparison)
{
    if (prefix.empty() || !StartsWith(str, prefix, comparison)) {
        return std::string(str);
    }
    if (comparison == StringComparison::Ordinal) {
        return std::string(str.substr(prefix.size()));
    }
    // Folding keeps the number of code points, so cut after as many code points as the prefix has.
    std::size_t codePoints = 0;
    for (std::size_t pos = 0; pos < prefix.size(); ++codePoints) {
        ReadCodePoint(prefix, pos);
    }
    std::size_t cut = 0;
    for (std::size_t i = 0; i < codePoints; ++i) {
        ReadCodePoint(str, cut);
    }
    return std::string(str.substr(cut));
}

std::string StringExtensions::TrimEnd(std::string_view str, std::string_view suffix, StringComparison comparison)
{
    if (suffix.empty()) {
        return std::string(str);
    }
    if (comparison == StringComparison::Ordinal) {
        return str.ends_with(suffix) ? std::string(str.substr(0, str.size() - suffix.size())) : std::string(str);
    }
    std::string foldedSuffix = FoldCase(suffix);
    // Try each code-point boundary from the end whose tail folds to the suffix.
    for (std::size_t start = str.size(); start-- > 0;) {
        // Bytes of the form 10xxxxxx continue a character, and a tail starting there would cut it
        // in half.
        if ((static_cast<unsigned char>(str[start]) & 0xC0) == 0x80) {
            continue;
        }
        std::string tail = FoldCase(str.substr(start));
        // Tails only grow as start moves left, so once one is longer than the suffix no earlier
        // start can match.
        if (tail.size() > foldedSuffix.size()) {
            break;
        }
        if (tail == foldedSuffix) {
            return std::string(str.substr(0, start));
        }
    }
    return std::string(str);
}

std::string StringExtensions::SplitCamelCase(std::string_view str)
{
    std::string out;
    // The extra quarter is room for the spaces; the string still grows if more are needed.
    out.reserve(str.size() + str.size() / 4);
    for (std::size_t i = 0; i < str.size(); ++i) {
        char c = str[i];
        if (i > 0 && IsAsciiUpper(c)) {
            char prev = str[i - 1];
            bool nextLower = i + 1 < str.size() && IsAsciiLower(str[i + 1]);
            // A space goes after a lower-case letter or digit, or before the last capital of a
            // run. In HTTPClient the C follows P and precedes l, so the break comes before C,
            // while the T and P inside the run get none.
            if (IsAsciiLower(prev) || IsAsciiDigit(prev) || (IsAsciiUpper(prev) && nextLower)) {
                out += ' ';
            }
        }
        out += c;
    }
    return out;
}

} // namespace Quillhaven::QuillCore::Utils
