#pragma once

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::HttpSystem {

/// An absolute URI, kept as written (no normalisation, no unescaping). Only what the request layer needs:
/// the scheme, the query and replacing the query.
class Uri {
public:
    /// A text without a scheme ("name:" followed by something) raises a format error
    /// "Invalid URI: The format of the URI could not be determined."
    explicit Uri(std::string text);

    const std::string& ToString() const { return _text; }
    std::string_view Scheme() const;
    /// "?" and the query, or empty when the URI has none; the fragment is not part of it.
    std::string Query() const;
    /// The same URI with its query replaced by query (given without "?"); an empty query removes it. The
    /// fragment is kept, and an authority without a path gets "/" before the query.
    Uri WithQuery(std::string_view query) const;

    bool operator==(const Uri& other) const = default;

private:
    std::string _text;
};

} // namespace Quillhaven::QuillCore::HttpSystem
