/*
 * Checks conversion between UTF-8 strings and encoded bytes. Valid text must survive encoding and
 * decoding unchanged, and malformed input must raise FormatException in either direction;
 * Utf16Length instead tolerates bad bytes and counts them.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/TextEncoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;

TEST(TextEncodingTest, Utf16LengthCountsCodeUnits)
{
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("привет"), 6u);       // two bytes each in UTF-8, one unit each
    EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80"), 2u); // outside the BMP: a surrogate pair
    EXPECT_EQ(Utf16Length("a\xFF\xFE"), 3u);      // malformed bytes count one each
}

TEST(TextEncodingTest, RoundTripsThroughEveryEncoding)
{
    const std::string text = "Zäune ограды \xF0\x9F\x98\x80";
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16LittleEndian}) {
        EXPECT_EQ(DecodeText(EncodeText(text, encoding), encoding), text);
    }
    // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give the unit D83D and its low ten,
    // 0x200, give DE00. Each unit is stored low byte first, with no byte order mark in front.
    Bytes utf16 = EncodeText("\xF0\x9F\x98\x80", TextEncoding::Utf16LittleEndian);
    EXPECT_EQ(utf16, (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(TextEncodingTest, MalformedInputIsAFormatError)
{
    // In order: a byte UTF-8 never uses, a cut-off sequence, an overlong form of "/", an encoded
    // surrogate (U+D800), and U+110000, just past the last code point.
    const std::vector<std::string> badUtf8 = {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const std::string& bad : badUtf8) {
        EXPECT_FALSE(IsValidUtf8(bad));
        EXPECT_THROW(EncodeText(bad), FormatException);
        EXPECT_THROW(DecodeText(Bytes(bad.begin(), bad.end())), FormatException);
        EXPECT_THROW(EncodeText(bad, TextEncoding::Utf16LittleEndian), FormatException);
    }
    // Half a unit, then a high surrogate at the end of input, a low surrogate with no high one
    // before it, and a high surrogate followed by "A".
    EXPECT_THROW(DecodeText(Bytes{0x41}, TextEncoding::Utf16LittleEndian), FormatException);
    EXPECT_THROW(DecodeText(Bytes{0x3D, 0xD8}, TextEncoding::Utf16LittleEndian), FormatException);
    EXPECT_THROW(DecodeText(Bytes{0x00, 0xDE, 0x41, 0x00}, TextEncoding::Utf16LittleEndian), FormatException);
    EXPECT_THROW(DecodeText(Bytes{0x3D, 0xD8, 0x41, 0x00}, TextEncoding::Utf16LittleEndian), FormatException);
}
