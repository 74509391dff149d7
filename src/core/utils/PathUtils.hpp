#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::Utils {

/// Path texts with "/" separators. Absolute means starting with "/" (or a drive letter and "/").
class PathUtils {
public:
    /// Blank: the empty text. Otherwise every backslash becomes "/" and runs of "/" collapse to one.
    static std::string Normalize(std::string_view path);
    static bool IsAbsolute(std::string_view path);
    /// The reference from the directory root to path, in URI form ("../" steps, percent escapes);
    /// a relative path comes back normalized and otherwise unchanged. A relative root raises an argument
    /// error.
    static std::string MakeRelative(std::string_view root, std::string_view path);
    /// The normalized path if it is absolute, else the normalized root combined with it.
    static std::string MakeFull(std::string_view root, std::string_view path);
    /// The non-empty chunks joined left to right (an absolute chunk starts over), normalized.
    static std::string Combine(std::initializer_list<std::string_view> chunks);
    static std::string Combine(const std::vector<std::string>& chunks);
    /// The file with its extension replaced: leading dots of ext are dropped, a blank ext removes the
    /// extension. Only a dot in the last path component starts an extension.
    static std::string ReplaceExtension(std::string_view file, std::string_view ext);
    /// The path itself or its nearest ancestor that is an existing directory; empty when there is none.
    static std::string GetExistingDirectoryName(std::string_view path);
};

} // namespace Quillhaven::QuillCore::Utils
