/*
 * Fixes the names that types are shown under: built-in types get short keywords, and class names
 * lose their namespaces, inside template arguments too. ReadableName starts from a type, while
 * ValueTypeNameToKeyword maps a name that is already text.
 */
#include "core/utils/TypeExtentions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore::Utils;

namespace Outer::Inner {
// These types sit in a nested namespace so that dropping it, alone and within template arguments,
// can be checked.
struct LevelConfig {};
template <class A, class B>
struct Pair {};
} // namespace Outer::Inner

TEST(TypeExtentionsTest, ReadableNamesUseKeywordsAndDropNamespaces)
{
    EXPECT_EQ(TypeExtentions::ReadableName<void>(), "void");
    EXPECT_EQ(TypeExtentions::ReadableName<int>(), "int");
    EXPECT_EQ(TypeExtentions::ReadableName<std::uint32_t>(), "uint");
    EXPECT_EQ(TypeExtentions::ReadableName<std::int64_t>(), "long");
    EXPECT_EQ(TypeExtentions::ReadableName<std::uint8_t>(), "byte");
    EXPECT_EQ(TypeExtentions::ReadableName<float>(), "float");
    EXPECT_EQ(TypeExtentions::ReadableName<std::string>(), "string");
    EXPECT_EQ(TypeExtentions::ReadableName<int&>(), "ref int");
    EXPECT_EQ(TypeExtentions::ReadableName<Outer::Inner::LevelConfig>(), "LevelConfig");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's own arguments.
    EXPECT_EQ((TypeExtentions::ReadableName<Outer::Inner::Pair<std::string, Outer::Inner::LevelConfig>>()),
              "Pair<string, LevelConfig>");
    // Default template arguments are part of the type, so the allocator shows up; std::string is
    // the exception and reads "string", not as its underlying template.
    EXPECT_EQ(TypeExtentions::ReadableName<std::vector<std::string>>(), "vector<string, allocator<string>>");
    EXPECT_EQ(TypeExtentions::ReadableName<std::shared_ptr<Outer::Inner::LevelConfig>>(), "shared_ptr<LevelConfig>");
}

TEST(TypeExtentionsTest, KeywordMapCoversTheBuiltInTypes)
{
    EXPECT_EQ(TypeExtentions::ValueTypeNameToKeyword("unsigned int"), "uint");
    EXPECT_EQ(TypeExtentions::ValueTypeNameToKeyword("signed char"), "sbyte");
    EXPECT_EQ(TypeExtentions::ValueTypeNameToKeyword("long double"), "decimal");
    // A name that is not in the map comes back unchanged.
    EXPECT_EQ(TypeExtentions::ValueTypeNameToKeyword("LevelConfig"), "LevelConfig");
    EXPECT_EQ(TypeExtentions::ReadableName<bool>(), "bool");
    // Plain char is a type of its own in C++, distinct from signed and unsigned char, so it reads
    // "char" while std::int8_t reads "sbyte" and std::uint8_t "byte".
    EXPECT_EQ(TypeExtentions::ReadableName<char>(), "char");
    EXPECT_EQ(TypeExtentions::ReadableName<double>(), "double");
    EXPECT_EQ(TypeExtentions::ReadableName<short>(), "short");
    EXPECT_EQ(TypeExtentions::ReadableName<unsigned short>(), "ushort");
    EXPECT_EQ(TypeExtentions::ReadableName<std::int8_t>(), "sbyte");
    EXPECT_EQ(TypeExtentions::ReadableName<std::uint64_t>(), "ulong");
}
