/*
 * Pins arithmetic, comparison, lookup and printing of maps by key. AddValues and SubtractValues
 * change their first argument in place, so the integer tests compare the whole map afterwards,
 * untouched keys included. The steps of the subtraction test build on one another: each starts
 * from the stock the previous one left.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/DictionaryExtensions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;

TEST(DictionaryExtensionsTest, AddValuesAddsOrInserts)
{
    std::map<std::string, int> total{{"coins", 5}, {"gems", 1}};
    DictionaryExtensions::AddValues(total, {{"coins", 3}, {"keys", 2}});
    EXPECT_EQ(total, (std::map<std::string, int>{{"coins", 8}, {"gems", 1}, {"keys", 2}}));

    std::map<std::string, int> wraps{{"x", std::numeric_limits<int>::max()}};
    DictionaryExtensions::AddValues(wraps, {{"x", 1}});
    // Plain signed overflow is undefined in C++, so this result needs an addition that wraps
    // around on purpose.
    EXPECT_EQ(wraps["x"], std::numeric_limits<int>::min());

    std::map<std::string, double> doubles{{"t", 0.5}};
    DictionaryExtensions::AddValues(doubles, {{"t", 0.25}});
    EXPECT_DOUBLE_EQ(doubles["t"], 0.75);
}

TEST(DictionaryExtensionsTest, SubtractValuesUsesTheDefaultOrRefusesMissingKeys)
{
    std::map<std::string, int> stock{{"a", 5}, {"b", 2}};
    // A missing key starts from the default: "c" becomes 10 - 4 = 6. Keys not named in the second
    // map, like "b", stay as they are.
    DictionaryExtensions::SubtractValues(stock, {{"a", 1}, {"c", 4}}, std::optional<int>(10));
    EXPECT_EQ(stock, (std::map<std::string, int>{{"a", 4}, {"b", 2}, {"c", 6}}));

    // The last argument drops entries that reach zero: "b" goes from 2 to 0 and vanishes, while
    // "a" keeps 3.
    DictionaryExtensions::SubtractValues(stock, {{"b", 2}, {"a", 1}}, std::optional<int>(), true);
    EXPECT_EQ(stock, (std::map<std::string, int>{{"a", 3}, {"c", 6}}));

    std::map<std::string, int> before = stock;
    // With no default a missing key is an error, and the map must be left without a new entry for
    // it.
    EXPECT_THROW(DictionaryExtensions::SubtractValues(stock, {{"zzz", 1}}, std::optional<int>()),
                 KeyNotFoundException);
    EXPECT_EQ(stock, before);

    std::map<std::string, float> floats{{"f", 1.0f}};
    DictionaryExtensions::SubtractValues(floats, {{"f", 1.0f}}, std::optional<float>(), true);
    // A float entry stays even at exactly 0 with the same flag set, unlike the integer "b" above.
    EXPECT_EQ(floats.count("f"), 1u);
}

TEST(DictionaryExtensionsTest, EqualValuesComparesKeysAndValues)
{
    std::map<std::string, int> a{{"x", 1}, {"y", 2}};
    std::map<std::string, int> b{{"y", 2}, {"x", 1}};
    std::map<std::string, int> c{{"x", 1}, {"z", 2}};
    const std::map<std::string, int>* none = nullptr;
    EXPECT_TRUE(DictionaryExtensions::EqualValues(a, b));
    EXPECT_FALSE(DictionaryExtensions::EqualValues(a, c));
    // Two null pointers count as equal, but null never equals an existing map.
    EXPECT_TRUE(DictionaryExtensions::EqualValues(none, none));
    EXPECT_FALSE(DictionaryExtensions::EqualValues(&a, none));
    EXPECT_FALSE(DictionaryExtensions::EqualValues(none, &a));

    std::unordered_map<std::string, double> d1{{"v", 1.0}}, d2{{"v", 1.05}};
    EXPECT_FALSE(DictionaryExtensions::EqualValues(d1, d2));
    // The optional tolerance applies to the values: 1.0 and 1.05 differ by about 0.05, within 0.1.
    EXPECT_TRUE(DictionaryExtensions::EqualValues(d1, d2, 0.1));
}

TEST(DictionaryExtensionsTest, SumGetValueForEachAndPrettyString)
{
    std::map<std::string, std::int32_t> values{{"a", 1}, {"b", 2}};
    EXPECT_EQ(DictionaryExtensions::ValuesSum(values), 3);
    values["c"] = std::numeric_limits<std::int32_t>::max();
    // 1 + 2 + max passes the top by three, which wraps to min + 2.
    EXPECT_EQ(DictionaryExtensions::ValuesSum(values), std::numeric_limits<std::int32_t>::min() + 2);
    EXPECT_EQ(DictionaryExtensions::GetValue(values, "a"), 1);
    EXPECT_EQ(DictionaryExtensions::GetValue(values, "missing"), 0);

    std::string visited;
    DictionaryExtensions::ForEach(values, [&](const std::string& key, int) { visited += key; });
    EXPECT_EQ(visited, "abc");

    EXPECT_EQ(DictionaryExtensions::ToPrettyString(std::map<std::string, int>{{"a", 1}, {"b", 2}}),
              "[('a', '1'), ('b', '2')]");
    EXPECT_EQ(DictionaryExtensions::ToPrettyString(std::map<std::string, int>{}), "[]");
}
