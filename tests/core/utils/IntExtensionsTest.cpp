/*
 * Checks that integers are printed in groups of three digits, counted from the right and parted by
 * a plain space, for 64-bit and 32-bit values.
 */
#include "core/utils/IntExtensions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Quillhaven::QuillCore::Utils;

TEST(IntExtensionsTest, PrettyStringGroupsDigitsBySpaces)
{
    struct Case {
        std::int64_t value;
        const char* expected;
    };
    // The sign takes no part in the grouping, so -999 gets no space. The smallest value has no
    // positive counterpart in its type, which catches code that simply negates before printing.
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {999, "999"},
                                           {1000, "1 000"},
                                           {1234567, "1 234 567"},
                                           {-1234, "-1 234"},
                                           {-999, "-999"},
                                           {std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"}}) {
        EXPECT_EQ(IntExtensions::ToPrettyString(c.value), c.expected);
    }
    EXPECT_EQ(IntExtensions::ToPrettyString(std::int32_t{-2147483647 - 1}), "-2 147 483 648");
    EXPECT_EQ(IntExtensions::PrettyNumberFormat().GroupSeparator, " ");
}
