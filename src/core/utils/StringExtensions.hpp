#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Utils {

enum class StringComparison { Ordinal, OrdinalIgnoreCase };

/// Text helpers over UTF-8. "White space" is Unicode white space; "ignoring case" folds the letters of
/// the Latin, Greek and Cyrillic alphabets the same way in every locale.
class StringExtensions {
public:
    /// Blank: absent, empty, or only white-space characters.
    static bool IsBlank(std::string_view str);
    static bool IsBlank(const char* str) { return str == nullptr || IsBlank(std::string_view(str)); }
    static bool IsBlank(const std::optional<std::string>& str) { return !str || IsBlank(std::string_view(*str)); }
    template <class T>
    static bool IsNotBlank(const T& str)
    {
        return !IsBlank(str);
    }
    static bool IsNotEmpty(std::string_view str) { return !str.empty(); }

    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
    static bool ContainsIgnoreCase(std::string_view text, std::string_view part);

    /// The text without one leading prefix / trailing suffix, when it has one; otherwise unchanged.
    static std::string TrimStart(std::string_view str, std::string_view prefix,
                                 StringComparison comparison = StringComparison::Ordinal);
    static std::string TrimEnd(std::string_view str, std::string_view suffix,
                               StringComparison comparison = StringComparison::Ordinal);

    /// Words of a camel-case identifier separated by spaces: "PlayerHTTPClient2Id" -> "Player HTTP Client2 Id".
    static std::string SplitCamelCase(std::string_view str);

    static bool IsWhiteSpace(char32_t codePoint);
    /// Simple (one-to-one) case folding to lower case.
    static char32_t FoldCase(char32_t codePoint);
    static std::string FoldCase(std::string_view str);
};

} // namespace Quillhaven::QuillCore::Utils
