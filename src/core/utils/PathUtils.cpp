/*
 * Rewrites path texts to "/" form, joins them and works out relative references between them. All
 * of this is plain string work except the directory lookup, which asks the file system. Combine
 * and MakeFull join their parts first and normalize the joined text at the end, while MakeRelative
 * normalizes, escapes and only then compares. The string functions keep "." and ".." segments as
 * ordinary text, so two spellings of one place count as different paths.
 */
#include "core/utils/PathUtils.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/StringExtensions.hpp"

#include <filesystem>
#include <system_error>

namespace Quillhaven::QuillCore::Utils {

namespace {

// Characters a URI path keeps as they are; everything else is percent-escaped byte by byte.
bool IsUriPathChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/':
        return true;
    default:
        return false;
    }
}

std::string EscapeUriPath(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        if (IsUriPathChar(c)) {
            out += ch;
        } else {
            // The byte becomes two upper-case hex digits, high half first: a space (0x20) is
            // written %20, and a two-byte UTF-8 letter becomes two escapes.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// The relative reference from the URI path base to target: the common prefix up to its last "/" is
// dropped, every "/" of base after the first difference becomes a "../" step.
std::string UriPathDifference(const std::string& base, const std::string& target)
{
    std::size_t i = 0;
    std::size_t lastSlash = std::string::npos;
    for (; i < base.size() && i < target.size(); ++i) {
        if (base[i] != target[i]) {
            break;
        }
        // Remembering the last common slash makes the cut fall between whole segments: /a/bc and
        // /a/bd share /a/, not /a/b.
        if (base[i] == '/') {
            lastSlash = i;
        }
    }
    // Paths that differ in the first character, such as C:/x and D:/x, have no relative route
    // between them, so the target is returned whole.
    if (i == 0) {
        return target;
    }
    if (i == base.size() && i == target.size()) {
        return {};
    }
    std::string relative;
    // For base /a/b/fake and target /a/c/x the comparison stops at b. The one slash left in base
    // gives "../", and the result is ../c/x.
    for (; i < base.size(); ++i) {
        if (base[i] == '/') {
            relative += "../";
        }
    }
    std::size_t rest = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    // The target ends at the last common slash, so it is the base directory itself. For root /a,
    // the target /a/ gives "./", while /a without the slash gives "../a".
    if (relative.empty() && target.size() == rest) {
        return "./";
    }
    return relative + target.substr(rest);
}

// Joins two normalized-or-raw chunks the way the platform does: an absolute second chunk wins, otherwise
// one separator goes between them.
std::string JoinTwo(std::string_view first, std::string_view second)
{
    // With an empty first chunk the second is returned as it stands; adding a separator would turn
    // a relative path into an absolute one.
    if (first.empty() || PathUtils::IsAbsolute(PathUtils::Normalize(second))) {
        return std::string(second);
    }
    std::string joined(first);
    char last = joined.back();
    if (last != '/' && last != '\\') {
        joined += '/';
    }
    joined += second;
    return joined;
}

template <class Chunks>
std::string CombineChunks(const Chunks& chunks)
{
    std::string combined;
    for (const auto& chunk : chunks) {
        std::string_view view(chunk);
        // An empty chunk would still add a separator in JoinTwo, so "a" followed by "" would end
        // up as "a/".
        if (!view.empty()) {
            combined = JoinTwo(combined, view);
        }
    }
    return PathUtils::Normalize(combined);
}

} // namespace

std::string PathUtils::Normalize(std::string_view path)
{
    if (StringExtensions::IsBlank(path)) {
        return {};
    }
    std::string normalized;
    normalized.reserve(path.size());
    for (char c : path) {
        char slash = c == '\\' ? '/' : c;
        // The test looks at the output, so mixed runs of both slash kinds collapse as well. A
        // leading pair is no exception: \\host\x becomes /host/x.
        if (slash == '/' && !normalized.empty() && normalized.back() == '/') {
            continue;
        }
        normalized += slash;
    }
    return normalized;
}

bool PathUtils::IsAbsolute(std::string_view path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) {
        return true;
    }
    // The slash after the colon is required, so C: and C:x both count as relative.
    bool driveLetter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))
                       && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    return driveLetter;
}

std::string PathUtils::MakeRelative(std::string_view root, std::string_view path)
{
    if (!IsAbsolute(root)) {
        Raise(ArgumentException("root path is not absolute : '" + std::string(root) + "'"));
    }
    std::string target = Normalize(path);
    if (!IsAbsolute(target)) {
        return target;
    }
    // A root that already ends in "/" gets a double slash here, which the second Normalize
    // removes.
    std::string base = Normalize(root) + "/fake";
    // The trailing file name makes root count as a directory even when it has no trailing "/".
    return UriPathDifference(EscapeUriPath(Normalize(base)), EscapeUriPath(target));
}

std::string PathUtils::MakeFull(std::string_view root, std::string_view path)
{
    std::string normalized = Normalize(path);
    if (IsAbsolute(normalized)) {
        return normalized;
    }
    // A blank path gives the root with a "/" at its end, because JoinTwo adds the separator even
    // before an empty second chunk: /a becomes /a/.
    return Normalize(JoinTwo(Normalize(root), normalized));
}

std::string PathUtils::Combine(std::initializer_list<std::string_view> chunks) { return CombineChunks(chunks); }
std::string PathUtils::Combine(const std::vector<std::string>& chunks) { return CombineChunks(chunks); }

std::string PathUtils::ReplaceExtension(std::string_view file, std::string_view ext)
{
    while (!ext.empty() && ext.front() == '.') {
        ext.remove_prefix(1);
    }
    std::size_t lastSeparator = file.find_last_of("/\\");
    std::size_t dot = file.rfind('.');
    std::string_view stem = file;
    // In a.b/c the dot lies before the separator, so the stem is the whole text and ext is
    // appended. A leading dot in the last component does count: .rc with txt becomes .txt.
    if (dot != std::string_view::npos && (lastSeparator == std::string_view::npos || dot > lastSeparator)) {
        stem = file.substr(0, dot);
    }
    if (StringExtensions::IsBlank(ext)) {
        return std::string(stem);
    }
    return std::string(stem) + "." + std::string(ext);
}

std::string PathUtils::GetExistingDirectoryName(std::string_view path)
{
    if (path.empty()) {
        return {};
    }
    std::filesystem::path current(path);
    while (!current.empty()) {
        // With an error_code, a missing or unreadable path simply tests false and the walk goes on
        // to its parent instead of throwing.
        std::error_code error;
        if (std::filesystem::is_directory(current, error)) {
            return current.string();
        }
        std::filesystem::path parent = current.parent_path();
        // A root directory is its own parent, so without this test the loop would not end there. A
        // relative path shrinks to the empty path instead, which the loop condition catches.
        if (parent == current) {
            break;
        }
        current = parent;
    }
    return {};
}

} // namespace Quillhaven::QuillCore::Utils
