/*
 * Pins helpers that extend, print and draw from containers, here vector, list and set. Append and
 * Prepend return sequences that read their source while being iterated, so the source has to
 * outlive them, and Collect copies them into vectors for comparison. ShowAsString and
 * GetRandomElement also take a pointer, and null gives an empty or default result instead of an
 * error.
 */
#include "core/utils/EnumerableExtensions.hpp"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore::Utils;

namespace {

template <class Range>
std::vector<int> Collect(const Range& range)
{
    std::vector<int> out;
    for (int v : range) {
        out.push_back(v);
    }
    return out;
}

} // namespace

TEST(EnumerableExtensionsTest, AppendAndPrependAreLazy)
{
    std::vector<int> source{1, 2};
    auto appended = EnumerableExtensions::Append(source, 9);
    auto prepended = EnumerableExtensions::Prepend(source, 0);
    source.push_back(3); // seen, because the source is read when iterated
    EXPECT_EQ(Collect(appended), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(Collect(prepended), (std::vector<int>{0, 1, 2, 3}));

    std::list<int> empty;
    EXPECT_EQ(Collect(EnumerableExtensions::Append(empty, 5)), (std::vector<int>{5}));
    EXPECT_EQ(Collect(EnumerableExtensions::Prepend(empty, 5)), (std::vector<int>{5}));
    // The result of Append is itself a source, and the 3 added after its creation shows through
    // both layers.
    auto nested = EnumerableExtensions::Append(appended, 10);
    EXPECT_EQ(Collect(nested), (std::vector<int>{1, 2, 3, 9, 10}));
}

TEST(EnumerableExtensionsTest, ShowAsStringJoinsWithOptionalParts)
{
    std::vector<int> values{1, 2, 3};
    EXPECT_EQ(EnumerableExtensions::ShowAsString(values), "[1,2,3]");
    EXPECT_EQ(EnumerableExtensions::ShowAsString(values, "; ", "<", ">"), "<1; 2; 3>");
    // A null separator or bracket is written as nothing.
    EXPECT_EQ(EnumerableExtensions::ShowAsString(values, nullptr, nullptr, nullptr), "123");
    EXPECT_EQ(EnumerableExtensions::ShowAsString(std::vector<std::string>{}), "[]");
    const std::vector<int>* none = nullptr;
    // A null pointer gives no text at all, which keeps it apart from an empty container, shown as
    // "[]".
    EXPECT_FALSE(EnumerableExtensions::ShowAsString(none).has_value());
    EXPECT_EQ(EnumerableExtensions::ShowAsString(&values).value(), "[1,2,3]");
}

TEST(EnumerableExtensionsTest, RandomElementComesFromTheSource)
{
    std::set<std::string> source{"a", "b", "c"};
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string pick = EnumerableExtensions::GetRandomElement(source);
        ASSERT_EQ(source.count(pick), 1u);
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), 3u); // missing one in 200 uniform draws has odds around 1e-35
    // With nothing to draw from, the result is the element type's default value, so for int it
    // cannot be told from a real 0.
    EXPECT_EQ(EnumerableExtensions::GetRandomElement(std::vector<int>{}), 0);
    const std::vector<int>* none = nullptr;
    EXPECT_EQ(EnumerableExtensions::GetRandomElement(none), 0);
}
