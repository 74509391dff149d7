/*
 * Checks the bit-mask helpers on literal operands, including float masks and values that carry the
 * sign bit.
 */
#include "core/utils/Mask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Quillhaven::QuillCore::Utils;

TEST(MaskTest, ContainmentOrAndIntersection)
{
    EXPECT_TRUE(Mask::CheckContainsInMask(0b1011, 0b0011));
    EXPECT_FALSE(Mask::CheckContainsInMask(0b1011, 0b0111));
    EXPECT_TRUE(Mask::CheckContainsInMask(0b1011, 0));
    // The float is cut to an integer first: 11.9 becomes 11 (0b1011) and holds the mask, 10.9
    // becomes 10 (0b1010) and lacks bit 0.
    EXPECT_TRUE(Mask::CheckContainsInMask(11.9f, 0b1011));
    EXPECT_FALSE(Mask::CheckContainsInMask(10.9f, 0b1011));
    EXPECT_TRUE(Mask::CheckContainsInMask(std::nanf(""), 0));
    EXPECT_FALSE(Mask::CheckContainsInMask(1e20f, std::numeric_limits<std::int32_t>::min()));
    EXPECT_EQ(Mask::GetOrMask(0b0101, 0b0011), 0b0111);

    std::int32_t sign = std::numeric_limits<std::int32_t>::min();
    // The one shared bit is the sign bit, so the AND is negative, and signed masks are expected
    // not to intersect; the unsigned pair below does.
    EXPECT_FALSE(Mask::CheckMasksIntersection(sign | 1, sign | 2));
    EXPECT_TRUE(Mask::CheckMasksIntersection(sign | 1, 3));
    EXPECT_FALSE(Mask::CheckMasksIntersection(4, 3));
    EXPECT_TRUE(Mask::CheckMasksIntersection(0x80000001u, 0x80000002u));
    EXPECT_FALSE(Mask::CheckMasksIntersection(1u, 2u));
}
