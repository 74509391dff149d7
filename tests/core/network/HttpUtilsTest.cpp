/*
 * Checks how the HttpUtils helpers treat query strings, headers, bodies and error texts, working
 * on request and response objects held in memory without any network traffic. Query merging, query
 * parsing and the byte-content decision are table driven: a row struct feeds a parameterised
 * fixture, and one test body runs once per row. The other helpers have plain tests that walk
 * through their inputs in turn. Non-ASCII text is spelled as UTF-8 bytes in hex escapes, so the
 * expected strings do not depend on how the compiler reads the source.
 */
#include "core/network/HttpUtils.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore::HttpSystem;

// Copies the map in its iteration order, so that comparing with a vector also checks the position
// of each pair and not just which keys are present.
std::vector<std::pair<std::string, std::string>> Pairs(const StringMap& map)
{
    return {map.begin(), map.end()};
}

struct AddQueryCase {
    // Becomes the last part of the generated test name, so it must be unique within its table and
    // made of characters that GoogleTest accepts in a name, such as letters and digits.
    const char* name;
    std::string uri;
    StringMap data;
    std::string expected;
};

class AddQueryTest : public ::testing::TestWithParam<AddQueryCase> {};

// Compares the whole resulting address as text, which also covers the path and the fragment around
// the query.
TEST_P(AddQueryTest, MergesEscapedPairsIntoTheQuery)
{
    const auto& param = GetParam();
    EXPECT_EQ(HttpUtils::AddQuery(Uri(param.uri), param.data).ToString(), param.expected);
}

// An existing key keeps its place and takes the new value, so v=1&a=b merged with v=2 gives
// v=2&a=b, while a new key goes to the end, ahead of any fragment. New pairs are escaped but old
// ones are not escaped again: a%20b stays as it is, where a second pass would turn its percent
// sign into %25. The old piece "flag" comes back as "flag=" because pairs are written with an
// equals sign. Reserved characters in new values pass through, so the value a&b=c reads as two
// pairs afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddQueryTest,
    ::testing::Values(
        AddQueryCase{"Fresh", "https://logs.example/addlog", {{"project", "p"}, {"type", "exception"}, {"v", "2"}},
                     "https://logs.example/addlog?project=p&type=exception&v=2"},
        AddQueryCase{"OverwritesInPlace", "http://h/x?v=1&a=b", {{"v", "2"}}, "http://h/x?v=2&a=b"},
        AddQueryCase{"SpaceIsEscaped", "http://h/x", {{"msg", "a b"}}, "http://h/x?msg=a%20b"},
        AddQueryCase{"AmpersandStaysAndSplits", "http://h/x", {{"msg", "a&b=c"}}, "http://h/x?msg=a&b=c"},
        AddQueryCase{"Utf8IsPercentEncoded", "http://h/x", {{"k\xC3\xA9", "\xE2\x82\xAC"}},
                     "http://h/x?k%C3%A9=%E2%82%AC"},
        AddQueryCase{"OldPairsAreWrittenBackAsTheyStood", "http://h/x?q=a%20b&flag", {{"n", "1"}},
                     "http://h/x?q=a%20b&flag=&n=1"},
        AddQueryCase{"FragmentIsKept", "http://h/x?a=1#top", {{"b", "2"}}, "http://h/x?a=1&b=2#top"},
        AddQueryCase{"BareAuthorityGetsAPath", "http://h", {{"b", "2"}}, "http://h/?b=2"},
        AddQueryCase{"EmptyDataKeepsTheQuery", "http://h/x?a=1", {}, "http://h/x?a=1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(HttpUtilsTest, AddQueryWithoutDataLeavesTheUriAlone)
{
    const Uri uri("http://h/x?v=1");
    EXPECT_EQ(HttpUtils::AddQuery(uri, nullptr), uri);

    auto request = std::make_shared<HttpRequestMessage>(HttpMethod::Post(), "http://h/x");
    // The overload taking a request returns its result through the request itself, whose address
    // is replaced; hence the check on RequestUri below.
    HttpUtils::AddQuery(*request, StringMap{{"v", "2"}});
    EXPECT_EQ(request->RequestUri()->ToString(), "http://h/x?v=2");

    // A request built without an address has nothing to merge into, and that is reported as an
    // error instead of being skipped.
    HttpRequestMessage noUri;
    const StringMap data{{"v", "2"}};
    EXPECT_THROW(HttpUtils::AddQuery(noUri, data), Quillhaven::QuillCore::InvalidOperationException);
}

struct ParseCase {
    const char* name;
    std::string query;
    // A vector instead of a map, because the order of the parsed pairs is part of what is
    // expected.
    std::vector<std::pair<std::string, std::string>> expected;
};

class ParseQueryStringTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseQueryStringTest, SplitsPairsWithoutUnescaping)
{
    EXPECT_EQ(Pairs(HttpUtils::ParseQueryString(GetParam().query)), GetParam().expected);
}

// Text up to and including the first question mark is dropped, and a later one stays in the value.
// A piece with no equals sign, or with two, keeps the text before the first one as its key and
// gets an empty value. A repeated key holds its first position but takes the later value:
// a=1&b=2&a=3 gives a=3, b=2. In "a=1&&" the two empty pieces share the empty key and so end up as
// one entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseQueryStringTest,
    ::testing::Values(ParseCase{"Empty", "", {}}, ParseCase{"OnlyMark", "?", {}},
                      ParseCase{"DropsUpToFirstMark", "http://h/p?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
                      ParseCase{"NoEquals", "a&b=2", {{"a", ""}, {"b", "2"}}},
                      ParseCase{"TwoEquals", "a=1=2&b=3", {{"a", ""}, {"b", "3"}}},
                      ParseCase{"RepeatKeepsFirstPositionLaterValue", "a=1&b=2&a=3", {{"a", "3"}, {"b", "2"}}},
                      ParseCase{"NothingUnescaped", "x=a%20b+c", {{"x", "a%20b+c"}}},
                      ParseCase{"SecondMarkStays", "?a=?b", {{"a", "?b"}}},
                      ParseCase{"EmptyPieces", "a=1&&", {{"a", "1"}, {"", ""}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(HttpUtilsTest, ToQueryStringEscapesOnlyWhenAsked)
{
    const StringMap args{{"a b", "1/2"}, {"c", "\xC3\xA9"}};
    // Without escaping, the space and the two UTF-8 bytes are copied as they are; with it, each of
    // those bytes becomes its own percent group, while the slash stays because it is a reserved
    // character.
    EXPECT_EQ(HttpUtils::ToQueryString(args, false), "a b=1/2&c=\xC3\xA9");
    EXPECT_EQ(HttpUtils::ToQueryString(args, true), "a%20b=1/2&c=%C3%A9");
    // A missing map and an empty one both give an empty string, so callers need no null check of
    // their own.
    EXPECT_EQ(HttpUtils::ToQueryString(nullptr, true), "");
    EXPECT_EQ(HttpUtils::ToQueryString(StringMap{}, true), "");
}

TEST(HttpUtilsTest, EscapeUriStringKeepsReservedCharacters)
{
    EXPECT_EQ(HttpUtils::EscapeUriString("azAZ09-._~:/?#[]@!$&'()*+,;="), "azAZ09-._~:/?#[]@!$&'()*+,;=");
    // The percent sign is itself escaped, to %25, so escaping is not repeatable: running it over
    // its own output would change the text again.
    EXPECT_EQ(HttpUtils::EscapeUriString(" %\"<>\\^`{|}\n"), "%20%25%22%3C%3E%5C%5E%60%7B%7C%7D%0A");
    EXPECT_EQ(HttpUtils::EscapeUriString(""), "");
}

// Each header lands where its kind is allowed: Authorization on the request, Content-Encoding on
// the body, and a custom name such as X-Project on both.
TEST(HttpUtilsTest, AddHeadersSplitsBetweenRequestAndBody)
{
    HttpRequestMessage request(HttpMethod::Post(), "http://h/event");
    request.Content(std::make_shared<StringContent>("{}", Quillhaven::QuillCore::Utils::TextEncoding::Utf8,
                                                    "application/json"));
    HttpUtils::AddHeaders(request, StringMap{{"Authorization", "Bearer t"}, {"Content-Encoding", "gzip"},
                                             {"X-Project", "p"}});

    EXPECT_TRUE(request.Headers().Contains("Authorization"));
    EXPECT_FALSE(request.Headers().Contains("Content-Encoding"));
    EXPECT_TRUE(request.Headers().Contains("X-Project"));
    const auto& body = request.Content()->Headers();
    EXPECT_FALSE(body.Contains("Authorization"));
    EXPECT_TRUE(body.Contains("Content-Encoding"));
    EXPECT_TRUE(body.Contains("X-Project"));

    // With no body to hold it, a content header is dropped without an error, and a null map is
    // accepted as nothing to add.
    HttpRequestMessage withoutBody(HttpMethod::Get(), "http://h/");
    HttpUtils::AddHeaders(withoutBody, nullptr);
    HttpUtils::AddHeaders(withoutBody, StringMap{{"Content-Type", "text/plain"}, {"X-A", "1"}});
    EXPECT_FALSE(withoutBody.Headers().Contains("Content-Type"));
    // The lower-case lookup finds the header added as X-A, so names are compared without regard to
    // case.
    EXPECT_EQ(withoutBody.Headers().TryGetValues("x-a"), std::vector<std::string>{"1"});
}

TEST(HttpUtilsTest, ContentAsTextReadsTheBodyWhenThereIsOne)
{
    // The cast picks the response overload; a bare nullptr would fit the request overload just as
    // well and be ambiguous.
    EXPECT_EQ(HttpUtils::AsyncContentAsText(static_cast<const HttpResponseMessage*>(nullptr)), std::nullopt);
    HttpResponseMessage response(200);
    // A message without a body gives no value at all, which callers can tell apart from a body
    // holding empty text.
    EXPECT_EQ(HttpUtils::AsyncContentAsText(&response), std::nullopt);
    response.Content(std::make_shared<StringContent>("h\xC3\xA9llo"));
    EXPECT_EQ(HttpUtils::AsyncContentAsText(&response), "h\xC3\xA9llo");

    HttpRequestMessage request(HttpMethod::Post(), "http://h/");
    EXPECT_EQ(HttpUtils::AsyncContentAsText(&request), std::nullopt);
    request.Content(std::make_shared<ByteArrayContent>(Quillhaven::QuillCore::Utils::Bytes{'o', 'k'}));
    EXPECT_EQ(HttpUtils::AsyncContentAsText(&request), "ok");
}

// Success codes give no message. Other known codes give the status name, a colon and the reason
// phrase.
TEST(HttpUtilsTest, HttpErrorMessageNamesTheStatus)
{
    EXPECT_EQ(HttpUtils::HttpErrorMessage(HttpResponseMessage(200)), std::nullopt);
    EXPECT_EQ(HttpUtils::HttpErrorMessage(HttpResponseMessage(204)), std::nullopt);
    EXPECT_EQ(HttpUtils::HttpErrorMessage(HttpResponseMessage(404)), "NotFound: Not Found");
    EXPECT_EQ(HttpUtils::HttpErrorMessage(HttpResponseMessage(500)), "InternalServerError: Internal Server Error");
    // Codes without a known name fall back to the bare number, as with 0 here and 299 + 500 = 799
    // below.
    EXPECT_EQ(HttpUtils::HttpErrorMessage(HttpResponseMessage(0)), "0");
    EXPECT_EQ(HttpUtils::HttpErrorMessage(HttpResponseMessage(299 + 500)), "799");

    HttpResponseMessage own(503);
    own.ReasonPhrase("Back Soon");
    EXPECT_EQ(HttpUtils::HttpErrorMessage(own), "ServiceUnavailable: Back Soon");
    // An empty phrase removes the colon too, leaving just the status name.
    own.ReasonPhrase("");
    EXPECT_EQ(HttpUtils::HttpErrorMessage(own), "ServiceUnavailable");
}

enum class BodyKind { None, Text, Bytes };

struct ByteContentCase {
    const char* name;
    BodyKind body;
    // Empty means that no Content-Type is added to the body. A row that sets it must also have a
    // body, because the test reaches the header through the content.
    std::optional<std::string> bodyContentType;
    std::optional<std::string> responseContentTypeHeader;
    bool expected;
};

class HasByteContentTest : public ::testing::TestWithParam<ByteContentCase> {};

TEST_P(HasByteContentTest, DecidesByMediaTypeThenBodyKind)
{
    const auto& param = GetParam();
    HttpResponseMessage response(200);
    if (param.body == BodyKind::Text) {
        response.Content(std::make_shared<StringContent>("x"));
        // Takes away the type that comes with the text content, so that the row alone decides
        // whether the body has one.
        response.Content()->Headers().Remove("Content-Type");
    } else if (param.body == BodyKind::Bytes) {
        response.Content(std::make_shared<ByteArrayContent>(Quillhaven::QuillCore::Utils::Bytes{1, 2}));
    }
    if (param.bodyContentType) {
        // Skipping validation lets a malformed value such as "not a type" reach the helper.
        response.Content()->Headers().TryAddWithoutValidation("Content-Type", *param.bodyContentType);
    }
    if (param.responseContentTypeHeader) {
        // The name has no hyphen on purpose of the lookup under test: this is the spelling read
        // from the response's own headers.
        response.Headers().TryAddWithoutValidation("contenttype", *param.responseContentTypeHeader);
    }
    EXPECT_EQ(HttpUtils::HasByteContent(&response), param.expected);
}

// The body's media type decides first, then the response's contenttype header, and last the kind
// of body, where raw bytes count as byte content and text does not. In the last row the body type
// cannot be parsed, so text/csv from the response decides and the answer is false. Parameters such
// as charset do not affect the match, but letter case does: Text/Plain is not taken for text.
INSTANTIATE_TEST_SUITE_P(
    Cases, HasByteContentTest,
    ::testing::Values(ByteContentCase{"NoBody", BodyKind::None, std::nullopt, std::nullopt, false},
                      ByteContentCase{"JsonWithCharset", BodyKind::Bytes, "application/json; charset=utf-8",
                                      std::nullopt, false},
                      ByteContentCase{"BytesWithoutAnyType", BodyKind::Bytes, std::nullopt, std::nullopt, true},
                      ByteContentCase{"TextWithoutAnyType", BodyKind::Text, std::nullopt, std::nullopt, false},
                      ByteContentCase{"OtherMediaType", BodyKind::Text, "image/png", std::nullopt, true},
                      ByteContentCase{"RealJavaScriptIsNotText", BodyKind::Bytes, "text/javascript", std::nullopt,
                                      true},
                      ByteContentCase{"CaseMatters", BodyKind::Bytes, "Text/Plain", std::nullopt, true},
                      ByteContentCase{"ResponseHeaderWithoutHyphen", BodyKind::Bytes, std::nullopt, "text/html",
                                      false},
                      ByteContentCase{"ResponseHeaderOtherType", BodyKind::Text, std::nullopt, "image/gif", true},
                      ByteContentCase{"UnreadableBodyTypeFallsBack", BodyKind::Bytes, "not a type", "text/csv",
                                      false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(HttpUtilsTest, HasByteContentOfNothingIsFalse)
{
    EXPECT_FALSE(HttpUtils::HasByteContent(nullptr));
}

} // namespace
