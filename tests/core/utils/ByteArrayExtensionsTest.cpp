/*
 * Checks the hex text of byte vectors: two lower-case digits per byte in order, so 0x0A keeps its
 * leading zero, and an empty string for no bytes.
 */
#include "core/utils/ByteArrayExtensions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Quillhaven::QuillCore::Utils;

TEST(ByteArrayExtensionsTest, PrettyStringIsLowerCaseHex)
{
    std::vector<std::uint8_t> bytes{0x0A, 0xFF};
    EXPECT_EQ(ByteArrayExtensions::ToPrettyString(bytes), "0aff");
    EXPECT_EQ(ByteArrayExtensions::ToPrettyString({}), "");
    std::vector<std::uint8_t> all{0x00, 0x10, 0x9B, 0xC7};
    EXPECT_EQ(ByteArrayExtensions::ToPrettyString(all), "00109bc7");
}
