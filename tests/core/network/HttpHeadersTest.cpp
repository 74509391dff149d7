/*
 * Checks which header names a request, response or content collection accepts, and how accepted
 * values are stored. The table test offers one name to three fresh collections and compares the
 * answers. The remaining tests follow a single collection through adding, reading, replacing and
 * removing. Names are compared without regard to case, and a typed value such as the content type
 * is parsed from the stored text when it is read.
 */
#include "core/network/HttpHeaders.hpp"

#include "core/network/HttpContentHeaders.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Quillhaven::QuillCore::HttpSystem;

// One header name with the answer expected from each kind of collection. A name can belong to
// several kinds, as Date does, or to none.
struct KindCase {
    const char* name;
    bool request;
    bool response;
    bool content;
};

class HeaderKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(HeaderKindTest, EachCollectionTakesItsOwnNames)
{
    const auto& param = GetParam();
    EXPECT_EQ(HttpHeaders(HttpHeaderKind::Request).TryAddWithoutValidation(param.name, "v"), param.request);
    EXPECT_EQ(HttpHeaders(HttpHeaderKind::Response).TryAddWithoutValidation(param.name, "v"), param.response);
    EXPECT_EQ(HttpContentHeaders().TryAddWithoutValidation(param.name, "v"), param.content);
}

// The lower-case content-type row shows that the ownership lookup ignores case. An unknown but
// well-formed name such as X-Custom is taken by all three, while an empty name or one with a space
// is refused by all three.
INSTANTIATE_TEST_SUITE_P(Names, HeaderKindTest,
                         ::testing::Values(KindCase{"X-Custom", true, true, true},
                                           KindCase{"content-type", false, false, true},
                                           KindCase{"Content-Length", false, false, true},
                                           KindCase{"Last-Modified", false, false, true},
                                           KindCase{"Authorization", true, false, false},
                                           KindCase{"User-Agent", true, false, false},
                                           KindCase{"Server", false, true, false},
                                           KindCase{"Location", false, true, false},
                                           KindCase{"Date", true, true, false},
                                           KindCase{"Bad Name", false, false, false},
                                           KindCase{"", false, false, false}));

TEST(HttpHeadersTest, ValuesCollectUnderTheFirstSpellingWithoutValidation)
{
    HttpHeaders headers(HttpHeaderKind::Request);
    EXPECT_TRUE(headers.TryAddWithoutValidation("X-List", "a"));
    EXPECT_TRUE(headers.TryAddWithoutValidation("x-list", "b, c"));
    EXPECT_TRUE(headers.TryAddWithoutValidation("X-Raw", "line\r\nbreak"));

    ASSERT_EQ(headers.Count(), 2u);
    EXPECT_EQ(headers.begin()->Name, "X-List");
    // Two additions stay two entries, even though the second holds a comma. ToString then joins
    // them with ", ", so the line reads "a, b, c" and the boundary between entries is no longer
    // visible there.
    EXPECT_EQ(headers.TryGetValues("X-LIST"), (std::vector<std::string>{"a", "b, c"}));
    EXPECT_EQ(headers.ToString(), "X-List: a, b, c\r\nX-Raw: line\r\nbreak\r\n");
    EXPECT_TRUE(headers.Remove("x-raw"));
    EXPECT_FALSE(headers.Remove("x-raw"));
    EXPECT_FALSE(headers.TryGetValues("X-Raw").has_value());
}

TEST(HttpHeadersTest, ContentTypeIsReadAndReplacedAsAWhole)
{
    HttpContentHeaders headers;
    EXPECT_FALSE(headers.ContentType().has_value());
    headers.TryAddWithoutValidation("Content-Type", "text/html; charset=\"ISO-8859-1\"");
    ASSERT_TRUE(headers.ContentType().has_value());
    EXPECT_EQ(headers.ContentType()->MediaType(), "text/html");
    // The typed charset comes back without the quotes that the header text carries.
    EXPECT_EQ(headers.ContentType()->CharSet(), "ISO-8859-1");

    // Setting the type replaces the whole header, so the earlier charset parameter does not
    // survive.
    headers.ContentType(MediaTypeHeaderValue("application/json"));
    EXPECT_EQ(headers.TryGetValues("Content-Type"), std::vector<std::string>{"application/json"});
    headers.ContentType(std::nullopt);
    EXPECT_FALSE(headers.Contains("Content-Type"));

    // Adding does not check the value; the parse fails on reading and gives an empty optional
    // rather than an exception.
    headers.TryAddWithoutValidation("Content-Type", "garbage");
    EXPECT_FALSE(headers.ContentType().has_value());
}

} // namespace
