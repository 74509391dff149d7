#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::HttpSystem {

/// Which message part a header collection belongs to. Each well-known header name belongs to one part
/// (the general ones to requests and responses both); a collection refuses names of the other parts, and
/// names nobody knows are accepted everywhere.
enum class HttpHeaderKind { Request, Response, Content };

struct HttpHeader {
    std::string Name;
    std::vector<std::string> Values;
};

/// An ordered collection of header names, each with one or more values. Names compare case-insensitively
/// and keep the spelling they were first added with.
class HttpHeaders {
public:
    explicit HttpHeaders(HttpHeaderKind kind) : _kind(kind) {}
    virtual ~HttpHeaders() = default;
    HttpHeaders(const HttpHeaders&) = default;
    HttpHeaders& operator=(const HttpHeaders&) = default;

    HttpHeaderKind Kind() const { return _kind; }

    /// Appends the value to the name's values without looking at the value. Refused (false) when the name
    /// is not an HTTP token or belongs to another kind of collection.
    bool TryAddWithoutValidation(std::string_view name, std::string_view value);
    /// Whether this collection would take the name.
    bool Accepts(std::string_view name) const;

    bool Contains(std::string_view name) const;
    /// The values of the name, or nothing when the collection does not hold it.
    std::optional<std::vector<std::string>> TryGetValues(std::string_view name) const;
    bool Remove(std::string_view name);
    void Clear() { _headers.clear(); }

    std::size_t Count() const { return _headers.size(); }
    bool Empty() const { return _headers.empty(); }
    std::vector<HttpHeader>::const_iterator begin() const { return _headers.begin(); }
    std::vector<HttpHeader>::const_iterator end() const { return _headers.end(); }

    /// "Name: value1, value2" lines, each ending in CR LF.
    std::string ToString() const;

private:
    HttpHeaderKind _kind;
    std::vector<HttpHeader> _headers;
};

/// ASCII case-insensitive equality of header names.
bool HeaderNameEquals(std::string_view a, std::string_view b);
/// Whether the text is a non-empty HTTP token (the characters header names and media types are made of).
bool IsHttpToken(std::string_view text);

} // namespace Quillhaven::QuillCore::HttpSystem
