/*
 * Checks that Shuffle reorders a list in place, that generators with equal seeds give equal
 * orders, and that no element is lost or doubled.
 */
#include "core/utils/IListExtensions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Quillhaven::QuillCore::Utils;

TEST(IListExtensionsTest, ShuffleIsAPermutationDrivenByTheGivenGenerator)
{
    std::vector<int> a(20), b(20);
    for (int i = 0; i < 20; ++i) {
        a[i] = b[i] = i;
    }
    Engine::Random first(42), second(42);
    IListExtensions::Shuffle(a, first);
    IListExtensions::Shuffle(b, second);
    EXPECT_EQ(a, b);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(sorted[i], i);
    }
    std::vector<int> identity = sorted;
    // This holds for the fixed seed above; a shuffle may in principle return the starting order.
    EXPECT_NE(a, identity);

    std::vector<int> one{7};
    IListExtensions::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});
}
