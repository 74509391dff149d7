/*
 * Checks how a URI is split and rebuilt around its query, which texts are refused, and how status
 * codes map to phrases, names and the success range.
 */
#include "core/network/Uri.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/network/HttpResponseMessage.hpp"
#include "core/network/HttpStatusCode.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Quillhaven::QuillCore::HttpSystem;

TEST(UriTest, QueryAndFragmentAreTold)
{
    const Uri uri("https://h.example:8443/a/b?x=1&y=2#frag?no");
    EXPECT_EQ(uri.Scheme(), "https");
    EXPECT_EQ(uri.Query(), "?x=1&y=2");
    // WithQuery supplies the question mark itself and keeps the fragment; an empty query drops the
    // mark too.
    EXPECT_EQ(uri.WithQuery("z=3").ToString(), "https://h.example:8443/a/b?z=3#frag?no");
    EXPECT_EQ(uri.WithQuery("").ToString(), "https://h.example:8443/a/b#frag?no");
    // A question mark after the hash belongs to the fragment, so there is no query.
    EXPECT_EQ(Uri("http://h/#a?b").Query(), "");
    EXPECT_EQ(Uri("mailto:someone").Query(), "");
}

TEST(UriTest, RelativeOrMalformedTextIsRefused)
{
    // A scheme must be present, must not begin with a digit, and must have something after its
    // colon.
    for (const char* text : {"", "/relative/path", "no-scheme", "1http://h/", "http:", ":x"}) {
        EXPECT_THROW(Uri{text}, Quillhaven::QuillCore::FormatException) << text;
    }
}

TEST(HttpStatusCodeTest, ReasonPhrasesAndNames)
{
    EXPECT_EQ(StandardReasonPhrase(404), "Not Found");
    EXPECT_EQ(StandardReasonPhrase(299), "");
    EXPECT_EQ(StatusCodeName(503), "ServiceUnavailable");
    EXPECT_EQ(StatusCodeName(203), "NonAuthoritativeInformation");
    // A code without a name is given as its digits.
    EXPECT_EQ(StatusCodeName(599), "599");
    EXPECT_FALSE(IsSuccessStatusCode(199));
    EXPECT_TRUE(IsSuccessStatusCode(200));
    EXPECT_TRUE(IsSuccessStatusCode(299));
    EXPECT_FALSE(IsSuccessStatusCode(300));

    HttpResponseMessage response(404);
    EXPECT_EQ(response.ReasonPhrase(), "Not Found");
    // An explicit phrase replaces the standard one.
    response.ReasonPhrase("Gone Fishing");
    EXPECT_EQ(response.ReasonPhrase(), "Gone Fishing");
    EXPECT_EQ(HttpResponseMessage(299).ReasonPhrase(), "");
}

} // namespace
