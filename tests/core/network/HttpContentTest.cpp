/*
 * Checks how HTTP bodies turn text into bytes and back, and how the content type steers that. A
 * text body is encoded once at construction and records its charset in its own headers. A raw body
 * starts without a type, so the table tests add a header by hand and then read. Reading looks up
 * the charset at that moment, which is why a header added after construction still decides the
 * result. The last test covers the media type parser on its own.
 */
#include "core/network/HttpContent.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/network/MediaTypeHeaderValue.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Quillhaven::QuillCore::HttpSystem;
using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::InvalidOperationException;
using Quillhaven::QuillCore::Utils::Bytes;
using Quillhaven::QuillCore::Utils::TextEncoding;

TEST(StringContentTest, DefaultsToUtf8PlainText)
{
    StringContent content("h\xC3\xA9");
    EXPECT_EQ(content.ReadAsByteArray(), (Bytes{'h', 0xC3, 0xA9}));
    EXPECT_EQ(content.Headers().ContentType()->ToString(), "text/plain; charset=utf-8");
    EXPECT_EQ(content.ReadAsString(), "h\xC3\xA9");
}

TEST(StringContentTest, EncodingAndMediaTypeAreHonoured)
{
    StringContent content("h\xC3\xA9", TextEncoding::Utf16LittleEndian, "application/json");
    // The bytes start directly with 'h': no byte order mark is written, although the header on the
    // next line names plain utf-16 rather than a byte order.
    EXPECT_EQ(content.ReadAsByteArray(), (Bytes{'h', 0, 0xE9, 0}));
    EXPECT_EQ(content.Headers().ContentType()->ToString(), "application/json; charset=utf-16");
    EXPECT_EQ(content.ReadAsString(), "h\xC3\xA9");
}

TEST(StringContentTest, RefusesBadInput)
{
    EXPECT_THROW(StringContent("x", TextEncoding::Utf8, "not a media type"), FormatException);
    // Building from malformed UTF-8 throws, while reading malformed bytes back replaces them, as
    // the MalformedUtf8IsReplaced case shows.
    EXPECT_THROW(StringContent("\xFF"), FormatException);
}

TEST(ByteArrayContentTest, HasNoContentTypeAndReadsAsUtf8)
{
    // The first three bytes are the UTF-8 byte order mark. With no charset given, reading falls
    // back to UTF-8 and drops the mark, leaving "ok".
    ByteArrayContent content(Bytes{0xEF, 0xBB, 0xBF, 'o', 'k'});
    EXPECT_FALSE(content.Headers().ContentType().has_value());
    EXPECT_EQ(content.ReadAsString(), "ok");
}

struct CharSetCase {
    const char* name;
    std::string contentType;
    Bytes bytes;
    std::string expected;
};

class ReadAsStringTest : public ::testing::TestWithParam<CharSetCase> {};

TEST_P(ReadAsStringTest, DecodesByTheCharset)
{
    ByteArrayContent content(GetParam().bytes);
    content.Headers().TryAddWithoutValidation("Content-Type", GetParam().contentType);
    EXPECT_EQ(content.ReadAsString(), GetParam().expected);
}

// In Utf16WithBomAndPair the mark FF FE is dropped, then D83D and DE00 join into U+1F600, four
// bytes in UTF-8. A lone surrogate or a leftover odd byte becomes U+FFFD (EF BF BD). Some literals
// are split in two because a following 'a' or 'b' would otherwise be read as part of the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Charsets, ReadAsStringTest,
    ::testing::Values(
        CharSetCase{"NoCharset", "application/json", {'{', '}'}, "{}"},
        CharSetCase{"QuotedUpperCase", "text/plain; charset=\"UTF-8\"", {0xC3, 0xA9}, "\xC3\xA9"},
        CharSetCase{"MalformedUtf8IsReplaced", "text/plain", {'a', 0xFF, 'b', 0xC3}, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        CharSetCase{"Utf16WithBomAndPair", "text/plain; charset=utf-16", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE},
                    "\xF0\x9F\x98\x80"},
        CharSetCase{"Utf16LoneSurrogateAndOddByte", "text/plain; charset=utf-16le", {0x00, 0xD8, 'a', 0, 'b'},
                    "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
        CharSetCase{"Latin1", "text/plain; charset=iso-8859-1", {'a', 0xE9}, "a\xC3\xA9"},
        CharSetCase{"Ascii", "text/plain; charset=us-ascii", {'a', 0xE9}, "a?"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ReadAsStringTest, UnknownCharsetIsRefused)
{
    ByteArrayContent content(Bytes{'a'});
    content.Headers().TryAddWithoutValidation("Content-Type", "text/plain; charset=klingon");
    try {
        content.ReadAsString();
        FAIL() << "expected an error";
    } catch (const InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "The character set provided in ContentType is invalid.");
    }
}

TEST(MediaTypeHeaderValueTest, ParsesAndWritesParameters)
{
    const auto parsed = MediaTypeHeaderValue::TryParse(" multipart/form-data ; boundary=\"a;b\" ;charset=utf-8");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->MediaType(), "multipart/form-data");
    ASSERT_EQ(parsed->Parameters().size(), 2u);
    // The semicolon inside the quotes does not split the parameter, and the stored value keeps its
    // quotes so that writing it back gives valid text.
    EXPECT_EQ(parsed->Parameters()[0].Value, "\"a;b\"");
    EXPECT_EQ(parsed->ToString(), "multipart/form-data; boundary=\"a;b\"; charset=utf-8");

    EXPECT_FALSE(MediaTypeHeaderValue::TryParse("").has_value());
    EXPECT_FALSE(MediaTypeHeaderValue::TryParse("text").has_value());
    EXPECT_FALSE(MediaTypeHeaderValue::TryParse("text/plain; bad name=1").has_value());

    MediaTypeHeaderValue value("text/plain");
    value.CharSet("utf-8");
    // Setting the charset again replaces the parameter instead of adding a second one; nullopt
    // below removes it.
    value.CharSet("utf-16");
    EXPECT_EQ(value.ToString(), "text/plain; charset=utf-16");
    value.CharSet(std::nullopt);
    EXPECT_EQ(value.ToString(), "text/plain");
}

} // namespace
