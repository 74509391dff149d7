/*
 * Decides what kind of request arrived and lists how it departs from the expected wire format.
 * CheckRequest chooses the kind by path and content type, then hands one WireCheck to CheckEvent,
 * CheckLogV2 or CheckLogV1, which append problems and fill in details and label. Problems are
 * collected instead of ending the check at the first one; a checker returns early where the
 * remaining steps would have nothing readable to work on. The functions keep no state between
 * calls, so several requests can be checked at the same time.
 */
#include "WireCheck.hpp"

#include "core/utils/TextEncoding.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace Sink {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F become where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string Trim(std::string_view text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

// Compares names without regard to case and returns the first match. The pointer refers into the
// request, so it is valid only while the request's headers stay unchanged; nullptr tells a missing
// header from an empty one.
const std::string* Header(const SinkRequest& request, std::string_view name)
{
    for (const auto& [key, value] : request.headers) {
        if (Lower(key) == Lower(name)) {
            return &value;
        }
    }
    return nullptr;
}

struct ContentType {
    std::string mediaType;
    Fields parameters;
};

// Splits at semicolons. Names and the media type are lowered while values keep their case:
// Text/Plain; Charset="UTF-8" gives text/plain and the pair charset, UTF-8.
ContentType ParseContentType(std::string_view text)
{
    ContentType type;
    std::size_t semicolon = text.find(';');
    // Without a semicolon the position is npos, so the whole text becomes the media type and the
    // loop below does not run.
    type.mediaType = Lower(Trim(text.substr(0, semicolon)));
    while (semicolon != std::string_view::npos) {
        std::size_t next = text.find(';', semicolon + 1);
        std::string_view piece = text.substr(semicolon + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                              : next - semicolon - 1);
        std::size_t eq = piece.find('=');
        std::string name = Lower(Trim(piece.substr(0, eq)));
        // The npos test is needed because npos + 1 wraps to 0, which would make a piece without
        // '=' its own value.
        std::string value = eq == std::string_view::npos ? std::string() : Trim(piece.substr(eq + 1));
        // The length test keeps a lone quote, which is both front and back, from being treated as
        // a quoted pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        type.parameters.emplace_back(std::move(name), std::move(value));
        semicolon = next;
    }
    return type;
}

std::string ParameterOf(const ContentType& type, std::string_view name)
{
    for (const auto& [key, value] : type.parameters) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Expects mediaType in lower case, since it is compared with a lowered value. A wrong media type
// and a missing charset are reported separately, so one header can add two problems.
void CheckContentType(const SinkRequest& request, std::string_view mediaType, WireCheck& check)
{
    const std::string* header = Header(request, "Content-Type");
    if (header == nullptr) {
        check.problems.push_back("no Content-Type header (expected " + std::string(mediaType) + "; charset=utf-8)");
        return;
    }
    ContentType type = ParseContentType(*header);
    if (type.mediaType != mediaType) {
        check.problems.push_back("Content-Type is \"" + *header + "\", expected media type " + std::string(mediaType));
    }
    if (Lower(ParameterOf(type, "charset")) != "utf-8") {
        check.problems.push_back("Content-Type \"" + *header + "\" lacks charset=utf-8");
    }
}

// The size is written out and has to change with the list: one entry too many does not compile,
// one too few leaves an empty view at the end.
constexpr std::array<std::string_view, 36> KnownPostfixes = {
    "/ui8", "/ui16", "/ui32", "/ui64", "/i8", "/i16", "/i32", "/i64", "/b", "/m", "/s", "/longs", "/pd8",
    "/pd16", "/pd32", "/pd64", "/td8", "/td16", "/td32", "/d", "/datetime", "/ip", "/arrui8", "/arrui16",
    "/arrui32", "/arrui64", "/arri8", "/arri16", "/arri32", "/arri64", "/arrpd8", "/arrpd16", "/arrpd32",
    "/arrtd8", "/arrtd16", "/arrtd32"};

// Keys the event model sends without a postfix: the type, the required parameters and the general setters.
constexpr std::array<std::string_view, 13> PlainKeys = {"type",  "project", "v",       "env",   "site",
                                                        "visit_type", "uid", "sex",   "solvency", "age",
                                                        "level", "partner", "regdate"};

void CheckMember(const std::string& name, const nlohmann::ordered_json& value, WireCheck& check)
{
    // The last slash counts, so a/b/s is the key a/b with the postfix /s.
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        if (std::find(PlainKeys.begin(), PlainKeys.end(), name) == PlainKeys.end()) {
            check.problems.push_back("member \"" + name + "\" has no type postfix");
        }
        return;
    }
    std::string_view postfix(name.data() + slash, name.size() - slash);
    // A bare postfix is reported, yet its value is still checked below.
    if (slash == 0) {
        check.problems.push_back("member \"" + name + "\" has a postfix but no key");
    }
    if (std::find(KnownPostfixes.begin(), KnownPostfixes.end(), postfix) == KnownPostfixes.end()) {
        check.problems.push_back("member \"" + name + "\" has an unknown postfix " + std::string(postfix));
        return;
    }
    // The prefix /i would also catch /ip, hence the exception; the array postfixes begin with /arr
    // and match neither test. Postfixes without a branch below have their values accepted as they
    // are.
    bool isUnsigned = postfix.starts_with("/ui");
    bool isSigned = postfix.starts_with("/i") && postfix != "/ip";
    // The parser stores a literal without a sign, fraction or exponent as unsigned, so 5 passes
    // while -5 and 5.0 do not. The integer test below accepts signed and unsigned values alike.
    if (isUnsigned && !value.is_number_unsigned()) {
        check.problems.push_back("member \"" + name + "\" must be a non-negative integer");
    } else if ((isSigned || postfix == "/datetime") && !value.is_number_integer()) {
        check.problems.push_back("member \"" + name + "\" must be an integer");
    } else if (postfix == "/b" && !value.is_boolean()) {
        check.problems.push_back("member \"" + name + "\" must be true or false");
    } else if ((postfix == "/s" || postfix == "/longs") && !value.is_string()) {
        check.problems.push_back("member \"" + name + "\" must be a text");
    }
}

/// Whitespace outside the strings of a JSON text (a compact writer puts none there).
bool HasWhitespaceBetweenTokens(std::string_view json)
{
    // Scans the raw text, because the parsed value no longer shows the whitespace. In [{"a b":1}]
    // the space lies inside a string and is ignored; in [{"a": 1}] the one after the colon is
    // found.
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            return true;
        }
    }
    return false;
}

void CheckEvent(const SinkRequest& request, WireCheck& check)
{
    CheckContentType(request, "text/plain", check);
    const std::string* charset = Header(request, "charset");
    if (charset == nullptr) {
        check.problems.push_back("no \"charset\" header");
    } else if (Lower(*charset) != "utf-8") {
        check.problems.push_back("\"charset\" header is \"" + *charset + "\", expected utf-8");
    }
    // Checked before parsing, since the parser also rejects such bytes and the problem would then
    // read as broken JSON.
    if (!Quillhaven::QuillCore::Utils::IsValidUtf8(request.body)) {
        check.problems.push_back("body is not valid UTF-8");
        return;
    }
    // Reported without returning: the parser skips a leading byte-order mark, so the members can
    // still be checked.
    if (request.body.starts_with("\xEF\xBB\xBF")) {
        check.problems.push_back("body starts with a byte-order mark");
    }
    if (JsonNestingDepth(request.body) > MaxJsonDepth) {
        check.problems.push_back("body nests deeper than " + std::to_string(MaxJsonDepth) + " levels");
        return;
    }
    nlohmann::ordered_json body;
    try {
        body = nlohmann::ordered_json::parse(request.body);
    } catch (const nlohmann::json::exception&) {
        check.problems.push_back("body is not JSON");
        return;
    }
    // The order of the tests matters: body[0] on an empty array would append a null, and on an
    // object it would throw.
    if (!body.is_array() || body.size() != 1 || !body[0].is_object()) {
        check.problems.push_back("body must be a JSON array holding exactly one object");
        return;
    }
    if (HasWhitespaceBetweenTokens(request.body)) {
        check.problems.push_back("body holds whitespace between tokens");
    }
    const nlohmann::ordered_json& event = body[0];
    for (auto it = event.begin(); it != event.end(); ++it) {
        CheckMember(it.key(), it.value(), check);
    }
    // Only presence is required here. A type that is not a string adds no problem but leaves the
    // label empty.
    for (const char* required : {"type", "project", "v"}) {
        if (!event.contains(required)) {
            check.problems.push_back(std::string("member \"") + required + "\" is missing");
        }
    }
    if (event.contains("type") && event["type"].is_string()) {
        check.label = event["type"].get<std::string>();
    }
    // Set last, so after an early return the details remain an empty object.
    check.details = event;
}

// A repeated key keeps its first place and its last value: a=1&b=2&a=3 becomes a "3", then b "2".
nlohmann::ordered_json FieldsJson(const Fields& fields)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields) {
        json[key] = value;
    }
    return json;
}

/// The last fields must be exactly these names, in this order, each not empty.
void CheckTrailingFields(const Fields& fields, const std::vector<std::string>& names, std::string_view where,
                         WireCheck& check)
{
    // Also protects the subtraction below, which would wrap around with fewer fields than names.
    if (fields.size() < names.size()) {
        check.problems.push_back(std::string(where) + " holds too few fields");
        return;
    }
    // With five fields and three names the offset is 2, so fields 3, 4 and 5 are compared. The
    // ones before them are the caller's own and are not checked.
    std::size_t offset = fields.size() - names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& [key, value] = fields[offset + i];
        if (key != names[i]) {
            check.problems.push_back(std::string(where) + " field " + std::to_string(offset + i + 1) + " is \"" + key
                                     + "\", expected \"" + names[i] + "\"");
        } else if (value.empty()) {
            check.problems.push_back(std::string(where) + " field \"" + key + "\" is empty");
        }
    }
}

void CheckLogText(const std::string& text, WireCheck& check)
{
    if (text.empty()) {
        check.problems.push_back("the log text is empty");
    }
    if (!Quillhaven::QuillCore::Utils::IsValidUtf8(text)) {
        check.problems.push_back("the log text is not valid UTF-8");
    }
    // Line feed and carriage return pass, a tab does not. The unsigned type keeps UTF-8 bytes from
    // 0x80 up out of the range below 0x20, and the break limits this to one problem per text.
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) {
            check.problems.push_back("the log text holds control characters");
            break;
        }
    }
}

void CheckLogV2(const SinkRequest& request, WireCheck& check)
{
    CheckContentType(request, "text/plain", check);
    // A '+' in the query stays a plus; only the form body of CheckLogV1 reads it as a space.
    Fields query = ParseFields(request.query, false);
    CheckTrailingFields(query, {"project", "type", "v"}, "the query", check);
    // Compared only if the last field really is v; a different name has already been reported by
    // CheckTrailingFields.
    if (!query.empty() && query.back().first == "v" && query.back().second != "2") {
        check.problems.push_back("the query's v is \"" + query.back().second + "\", expected 2");
    }
    CheckLogText(request.body, check);
    check.details = FieldsJson(query);
    // Written after the query fields, so a query field that is itself named log gives way to the
    // body.
    check.details["log"] = request.body;
    // The label is taken by position, the field before v, whatever its name; the size test keeps
    // the index from wrapping.
    if (query.size() >= 2) {
        check.label = query[query.size() - 2].second;
    }
}

void CheckLogV1(const SinkRequest& request, WireCheck& check)
{
    CheckContentType(request, "application/x-www-form-urlencoded", check);
    Fields form = ParseFields(request.body, true);
    CheckTrailingFields(form, {"project", "type", "log"}, "the form", check);
    // The text is checked only if the last field is named log, so a misplaced field is not judged
    // as log text.
    if (!form.empty() && form.back().first == "log") {
        CheckLogText(form.back().second, check);
    }
    check.details = FieldsJson(form);
    if (form.size() >= 3) {
        check.label = form[form.size() - 2].second;
    }
}

} // namespace

std::string KindName(RequestKind kind)
{
    // There is no default case, which lets the compiler point out an enumerator added without a
    // name.
    switch (kind) {
    case RequestKind::Event:
        return "event";
    case RequestKind::LogV2:
        return "log-v2";
    case RequestKind::LogV1:
        return "log-v1";
    case RequestKind::Unknown:
        break;
    }
    return "unknown";
}

// Counts brackets in a plain loop, so the depth of the text costs no stack. For example,
// [{"a":[1]}] gives 3.
std::size_t JsonNestingDepth(std::string_view json)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::string UrlDecode(std::string_view text, bool plusAsSpace)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must exist and be hexadecimal: %41 gives 4 * 16 + 1 = 65, the letter A,
        // while %4 at the end or %zz is copied as it stands. Decoding is a single pass, so %2541
        // becomes %41.
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            decoded += ' ';
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// Splits first and decodes afterwards, so an escaped %26 or %3D inside a value does not separate
// anything. Empty pieces are dropped and only the first '=' divides: a=b=c is the key a with the
// value b=c.
Fields ParseFields(std::string_view text, bool plusAsSpace)
{
    Fields fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t amp = text.find('&', start);
        std::string_view piece = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!piece.empty()) {
            std::size_t eq = piece.find('=');
            std::string key = UrlDecode(piece.substr(0, eq), plusAsSpace);
            std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(piece.substr(eq + 1), plusAsSpace);
            fields.emplace_back(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        start = amp + 1;
    }
    return fields;
}

WireCheck CheckRequest(const SinkRequest& request)
{
    WireCheck check;
    bool isEvent = request.path.ends_with("/event");
    bool isLog = request.path.ends_with("/addlog");
    // The kind stays Unknown here, which SinkServer::Handle answers with 404.
    if (!isEvent && !isLog) {
        check.problems.push_back("no service at " + request.path + " (expected a path ending in /event or /addlog)");
        return check;
    }
    // A wrong method is noted but the body is still checked, so the record shows further problems
    // too.
    if (request.method != "POST") {
        check.problems.push_back("method " + request.method + ", expected POST");
    }
    if (isEvent) {
        check.kind = RequestKind::Event;
        CheckEvent(request, check);
        return check;
    }
    const std::string* contentType = Header(request, "Content-Type");
    bool isForm = contentType != nullptr
                  && ParseContentType(*contentType).mediaType == "application/x-www-form-urlencoded";
    // A missing content type counts as LogV2, whose checker then reports the missing header.
    check.kind = isForm ? RequestKind::LogV1 : RequestKind::LogV2;
    if (isForm) {
        CheckLogV1(request, check);
    } else {
        CheckLogV2(request, check);
    }
    return check;
}

} // namespace Sink
