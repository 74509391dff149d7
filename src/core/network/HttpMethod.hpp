/*
 * Wraps a method name as a small value type that defaults to GET and has factories for the common
 * names.
 */
#pragma once

#include <string>
#include <utility>

namespace Quillhaven::QuillCore::HttpSystem {

/// An HTTP method by name. The standard ones are ready-made; names compare exactly.
class HttpMethod {
public:
    HttpMethod() : _method("GET") {}
    // Takes the name as given, without changing case, so "get" does not equal Get().
    explicit HttpMethod(std::string method) : _method(std::move(method)) {}

    static HttpMethod Get() { return HttpMethod("GET"); }
    static HttpMethod Post() { return HttpMethod("POST"); }
    static HttpMethod Put() { return HttpMethod("PUT"); }
    static HttpMethod Delete() { return HttpMethod("DELETE"); }
    static HttpMethod Head() { return HttpMethod("HEAD"); }
    static HttpMethod Options() { return HttpMethod("OPTIONS"); }
    static HttpMethod Trace() { return HttpMethod("TRACE"); }
    static HttpMethod Patch() { return HttpMethod("PATCH"); }

    // The reference lives only as long as this object; copy the name when calling on a temporary.
    const std::string& Method() const { return _method; }
    const std::string& ToString() const { return _method; }
    bool operator==(const HttpMethod& other) const = default;

private:
    std::string _method;
};

} // namespace Quillhaven::QuillCore::HttpSystem
