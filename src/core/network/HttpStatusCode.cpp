/*
 * Answers lookups by status code from one constant table. Both public functions go through Find
 * and differ in what they return for a code without a row: the phrase becomes empty, the name
 * becomes the number as text. Nothing here changes at run time, so calls need no order.
 */
#include "core/network/HttpStatusCode.hpp"

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

// One row per code. The views point at string literals, so they stay valid for the whole run and
// can be handed out without copying.
struct StatusEntry {
    std::int32_t code;
    std::string_view reason;
    std::string_view name;
};

// Phrase and name are stored separately because one can't always be derived from the other: 505
// has "HTTP Version Not Supported" but "HttpVersionNotSupported", and 306 has a name but no
// phrase. Each code appears once; Find would return only the first of two equal rows.
constexpr StatusEntry statusTable[] = {
    {100, "Continue", "Continue"},
    {101, "Switching Protocols", "SwitchingProtocols"},
    {102, "Processing", "Processing"},
    {103, "Early Hints", "EarlyHints"},
    {200, "OK", "OK"},
    {201, "Created", "Created"},
    {202, "Accepted", "Accepted"},
    {203, "Non-Authoritative Information", "NonAuthoritativeInformation"},
    {204, "No Content", "NoContent"},
    {205, "Reset Content", "ResetContent"},
    {206, "Partial Content", "PartialContent"},
    {207, "Multi-Status", "MultiStatus"},
    {208, "Already Reported", "AlreadyReported"},
    {226, "IM Used", "IMUsed"},
    {300, "Multiple Choices", "MultipleChoices"},
    {301, "Moved Permanently", "MovedPermanently"},
    {302, "Found", "Found"},
    {303, "See Other", "SeeOther"},
    {304, "Not Modified", "NotModified"},
    {305, "Use Proxy", "UseProxy"},
    {306, "", "Unused"},
    {307, "Temporary Redirect", "TemporaryRedirect"},
    {308, "Permanent Redirect", "PermanentRedirect"},
    {400, "Bad Request", "BadRequest"},
    {401, "Unauthorized", "Unauthorized"},
    {402, "Payment Required", "PaymentRequired"},
    {403, "Forbidden", "Forbidden"},
    {404, "Not Found", "NotFound"},
    {405, "Method Not Allowed", "MethodNotAllowed"},
    {406, "Not Acceptable", "NotAcceptable"},
    {407, "Proxy Authentication Required", "ProxyAuthenticationRequired"},
    {408, "Request Timeout", "RequestTimeout"},
    {409, "Conflict", "Conflict"},
    {410, "Gone", "Gone"},
    {411, "Length Required", "LengthRequired"},
    {412, "Precondition Failed", "PreconditionFailed"},
    {413, "Request Entity Too Large", "RequestEntityTooLarge"},
    {414, "Request-Uri Too Long", "RequestUriTooLong"},
    {415, "Unsupported Media Type", "UnsupportedMediaType"},
    {416, "Requested Range Not Satisfiable", "RequestedRangeNotSatisfiable"},
    {417, "Expectation Failed", "ExpectationFailed"},
    {421, "Misdirected Request", "MisdirectedRequest"},
    {422, "Unprocessable Entity", "UnprocessableEntity"},
    {423, "Locked", "Locked"},
    {424, "Failed Dependency", "FailedDependency"},
    {426, "Upgrade Required", "UpgradeRequired"},
    {428, "Precondition Required", "PreconditionRequired"},
    {429, "Too Many Requests", "TooManyRequests"},
    {431, "Request Header Fields Too Large", "RequestHeaderFieldsTooLarge"},
    {451, "Unavailable For Legal Reasons", "UnavailableForLegalReasons"},
    {500, "Internal Server Error", "InternalServerError"},
    {501, "Not Implemented", "NotImplemented"},
    {502, "Bad Gateway", "BadGateway"},
    {503, "Service Unavailable", "ServiceUnavailable"},
    {504, "Gateway Timeout", "GatewayTimeout"},
    {505, "HTTP Version Not Supported", "HttpVersionNotSupported"},
    {506, "Variant Also Negotiates", "VariantAlsoNegotiates"},
    {507, "Insufficient Storage", "InsufficientStorage"},
    {508, "Loop Detected", "LoopDetected"},
    {510, "Not Extended", "NotExtended"},
    {511, "Network Authentication Required", "NetworkAuthenticationRequired"},
};

// Scans from the top and stops at the first match, so the rows need not be sorted. The result
// points into the static table, and is null for a code without a row, which callers have to check.
const StatusEntry* Find(std::int32_t statusCode)
{
    for (const auto& entry : statusTable) {
        if (entry.code == statusCode) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// An empty result has two causes: no row, as for 299, or a row with an empty phrase, as for 306.
// HttpResponseMessage falls back on this when a response carries no phrase of its own.
std::string_view StandardReasonPhrase(std::int32_t statusCode)
{
    const StatusEntry* entry = Find(statusCode);
    return entry != nullptr ? entry->reason : std::string_view();
}

// 404 gives "NotFound" and 306 gives "Unused", while 418 has no row and gives "418". The result is
// therefore not empty for any code.
std::string StatusCodeName(std::int32_t statusCode)
{
    const StatusEntry* entry = Find(statusCode);
    return entry != nullptr ? std::string(entry->name) : std::to_string(statusCode);
}

} // namespace Quillhaven::QuillCore::HttpSystem
