/*
 * Drives JsonLibrarySerializer from C++ values to text or encoded bytes and back, with LevelRecord
 * and nlohmann's JSON types as samples. Absent objects, broken text, wrong types, bad encodings
 * and too deep nesting are all reported as SerializationException, and the tests read its message
 * and inner exception to tell the causes apart. Exact output strings are compared, so key order
 * and spacing are part of what is pinned.
 */
#include "core/utils/JsonLibrarySerializer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;

namespace SerializerTests {

// The values skip 1, so Hard written as 2 shows that the number itself is stored, not the name or
// the position.
enum class Difficulty { Easy = 0, Hard = 2 };

struct LevelRecord {
    std::string Id;
    int Lines = 0;
    Difficulty Level = Difficulty::Easy;
    // The macro maps fields by name and, when reading, throws if a listed one is missing, so a
    // text for this type must hold all three. The member defaults above only serve objects made in
    // code.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(LevelRecord, Id, Lines, Level)
};

} // namespace SerializerTests

using SerializerTests::Difficulty;
using SerializerTests::LevelRecord;

namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
// Builds balanced brackets, so 2 levels give "[[]]" and the argument is exactly the nesting depth.
std::string NestedArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

} // namespace

TEST(JsonLibrarySerializerTest, AbsentObjectsAreRefused)
{
    JsonLibrarySerializer serializer(false);
    std::shared_ptr<LevelRecord> none;
    const LevelRecord* raw = nullptr;
    std::optional<int> empty;
    // A null shared_ptr, a null raw pointer and an empty optional are three ways to have no
    // object, and they must fail with the same message. Wrapping the calls in std::function lets
    // one loop body check them.
    for (auto attempt : {std::function<void()>([&] { serializer.Serialize(none); }),
                         std::function<void()>([&] { serializer.Serialize(raw); }),
                         std::function<void()>([&] { serializer.Serialize(empty); })}) {
        try {
            attempt();
            FAIL() << "an absent object was serialized";
        } catch (const SerializationException& error) {
            EXPECT_EQ(error.Message(), "Object to serialize is NULL");
            EXPECT_FALSE(error.IsSystemFamily());
            EXPECT_FALSE(error.StackTrace().empty());
        }
    }
    auto present = std::make_shared<LevelRecord>(LevelRecord{"L1", 3, Difficulty::Hard});
    // A shared_ptr is written as the object it points to. Keys come out sorted by name, as
    // nlohmann::json stores them, so Level stands before Lines although it is declared after it.
    EXPECT_EQ(Text(serializer.Serialize(present)), R"({"Id":"L1","Level":2,"Lines":3})");
}

TEST(JsonLibrarySerializerTest, PrettyOutputIsIndentedAndCompactOutputIsOneLine)
{
    // ordered_json keeps keys in the order they were added, so the expected texts depend on the
    // order of these assignments.
    nlohmann::ordered_json event;
    event["type"] = "session_start";
    event["date/datetime"] = 1715941230;
    event["flags"] = {1, 2};

    std::string compact = JsonLibrarySerializer(false).SerializeString(event);
    EXPECT_EQ(compact, R"({"type":"session_start","date/datetime":1715941230,"flags":[1,2]})");

    std::string pretty = JsonLibrarySerializer(true).SerializeString(event);
    EXPECT_EQ(pretty, "{\n  \"type\": \"session_start\",\n  \"date/datetime\": 1715941230,\n  \"flags\": [\n"
                      "    1,\n    2\n  ]\n}");
}

TEST(JsonLibrarySerializerTest, ContainersKeepTheirOrderAndEnumsAreNumbers)
{
    JsonLibrarySerializer serializer(false);
    nlohmann::ordered_map<std::string, Difficulty> table;
    table["zeta"] = Difficulty::Hard;
    table["alpha"] = Difficulty::Easy;
    // Sorting would put "alpha" first; the table's own insertion order has to reach the output.
    EXPECT_EQ(serializer.SerializeString(table), R"({"zeta":2,"alpha":0})");
    std::vector<LevelRecord> levels{{"a", 1, Difficulty::Easy}, {"b", 2, Difficulty::Hard}};
    EXPECT_EQ(serializer.SerializeString(levels),
              R"([{"Id":"a","Level":0,"Lines":1},{"Id":"b","Level":2,"Lines":2}])");
    EXPECT_EQ(serializer.SerializeString("ünï"), "\"ünï\"");
    JsonLibrarySerializer ascii(JsonSettings{.EnsureAscii = true});
    // Text is written as UTF-8 by default, while EnsureAscii replaces ü, U+00FC, with its escape.
    EXPECT_EQ(ascii.SerializeString("ü"), "\"\\u00fc\"");
}

TEST(JsonLibrarySerializerTest, DeserializeReadsWhatSerializeWrote)
{
    JsonLibrarySerializer serializer(true);
    LevelRecord level{"level_7", 4, Difficulty::Hard};
    std::optional<LevelRecord> back = serializer.Deserialize<LevelRecord>(serializer.Serialize(level));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Id, "level_7");
    EXPECT_EQ(back->Lines, 4);
    EXPECT_EQ(back->Level, Difficulty::Hard);

    // The text null is valid JSON that holds no object, so it gives an empty optional and not an
    // exception.
    EXPECT_FALSE(serializer.Deserialize<LevelRecord>(BytesOf("null")).has_value());
    auto map = serializer.Deserialize<std::map<std::string, int>>(BytesOf(R"({"b":2,"a":1})"));
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->at("a"), 1);
    nlohmann::ordered_json untyped = serializer.Deserialize(BytesOf(R"({"b":2,"a":1})"));
    // Without a type argument the result keeps the order of the text; a sorted object would begin
    // with "a".
    EXPECT_EQ(untyped.begin().key(), "b");
}

TEST(JsonLibrarySerializerTest, DeserializeFailuresNameTheTextAndTheType)
{
    JsonLibrarySerializer serializer(false);
    struct Case {
        std::string text;
        std::string expected;
    };
    // The message quotes the text as received and names the type without its namespaces, so empty
    // input leaves two spaces in a row. The second row is valid JSON and fails only in the
    // conversion, because Id is a number there. In each case the underlying error is kept as the
    // inner exception.
    const std::vector<Case> cases = {
        {"{not json", "Failed to deserialize {not json to object of type LevelRecord"},
        {R"({"Id":5})", R"(Failed to deserialize {"Id":5} to object of type LevelRecord)"},
        {"", "Failed to deserialize  to object of type LevelRecord"},
    };
    for (const Case& c : cases) {
        try {
            serializer.Deserialize<LevelRecord>(BytesOf(c.text));
            FAIL() << "accepted " << c.text;
        } catch (const SerializationException& error) {
            EXPECT_EQ(error.Message(), c.expected);
            ASSERT_NE(error.InnerException(), nullptr);
            EXPECT_FALSE(error.InnerException()->Message().empty());
        }
    }
    try {
        serializer.Deserialize<std::vector<int>>(BytesOf("[1,\"x\"]"));
        FAIL();
    } catch (const SerializationException& error) {
        // Template arguments belong to the type name and lose their namespaces too.
        EXPECT_EQ(error.Message(), "Failed to deserialize [1,\"x\"] to object of type vector<int, allocator<int>>");
    }
}

TEST(JsonLibrarySerializerTest, EncodingsAreAppliedBothWays)
{
    JsonLibrarySerializer utf16(false, TextEncoding::Utf16LittleEndian);
    Bytes bytes = utf16.Serialize(std::string("é"));
    // Each of the three characters takes two bytes, low byte first, so é, U+00E9, becomes E9 00.
    // No byte order mark is put in front.
    EXPECT_EQ(bytes, (Bytes{'"', 0, 0xE9, 0, '"', 0}));
    EXPECT_EQ(utf16.Deserialize<std::string>(bytes), "é");
    // Three bytes end in the middle of a two-byte unit, so the text cannot be decoded.
    EXPECT_THROW(utf16.Deserialize<std::string>(Bytes{'"', 0, '"'}), SerializationException);

    JsonLibrarySerializer utf8(false);
    try {
        utf8.Serialize(std::string("bad \xFF byte"));
        FAIL() << "invalid UTF-8 was written";
    } catch (const SerializationException& error) {
        // rfind with position 0 only matches at the start, which makes this a prefix test that
        // stops before the invalid byte.
        EXPECT_EQ(error.Message().rfind("Failed to serialize bad ", 0), 0u);
        EXPECT_NE(error.InnerException(), nullptr);
    }
    // 0xC3 opens a two-byte sequence in UTF-8, and the quote after it is not a valid second byte.
    EXPECT_THROW(utf8.Deserialize<std::string>(Bytes{'"', 0xC3, '"'}), SerializationException);
}

TEST(JsonLibrarySerializerTest, PopulateFillsExistingObjects)
{
    JsonLibrarySerializer serializer(false);
    nlohmann::ordered_json target = {{"keep", 1}, {"change", 2}};
    // Keys named in the text replace or extend the target and the others stay, so "keep" survives
    // and "add" goes to the end.
    serializer.Populate(R"({"change":3,"add":4})", target);
    EXPECT_EQ(serializer.SerializeString(target), R"({"keep":1,"change":3,"add":4})");
    LevelRecord level;
    serializer.Populate(R"({"Id":"x","Lines":9,"Level":2})", level);
    EXPECT_EQ(level.Lines, 9);
    EXPECT_THROW(serializer.Populate("[", level), SerializationException);
}

TEST(JsonLibrarySerializerTest, TextsNestedDeeperThanTheLimitAreRefused)
{
    JsonLibrarySerializer serializer(false);
    const int limit = JsonLibrarySerializer::MaxNesting;
    // The limit is inclusive: this depth is still read, and one level more is refused below.
    EXPECT_EQ(serializer.Deserialize(BytesOf(NestedArrays(limit))).dump(), NestedArrays(limit));
    // Deep enough to overflow the stack when the parsed value is copied or written.
    const std::string deep = NestedArrays(100000);
    // ADD_FAILURE records the problem and lets the test go on, and ASSERT_NE leaves only this
    // lambda, so the remaining entry points are still tried. The label tells which one failed.
    auto expectRefused = [&](const char* how, const auto& read) {
        try {
            read();
            ADD_FAILURE() << how << " took a text nested 100000 levels deep";
        } catch (const SerializationException& error) {
            ASSERT_NE(error.InnerException(), nullptr) << how;
            // The 256 is written out here, unlike the limit above, so this text has to be looked
            // at whenever MaxNesting changes.
            EXPECT_EQ(error.InnerException()->Message(), "arrays and objects nest more than 256 levels deep") << how;
        }
    };
    expectRefused("Deserialize", [&] { serializer.Deserialize(BytesOf(NestedArrays(limit + 1))); });
    expectRefused("Deserialize", [&] { serializer.Deserialize(BytesOf(deep)); });
    expectRefused("Deserialize<ordered_json>", [&] { serializer.Deserialize<nlohmann::ordered_json>(BytesOf(deep)); });
    expectRefused("DeserializeString<json>", [&] { serializer.DeserializeString<nlohmann::json>(deep); });
    nlohmann::ordered_json target = nlohmann::ordered_json::object();
    expectRefused("Populate", [&] { serializer.Populate(deep, target); });
    // The refusal must come before the target is touched, so it is still the empty object it
    // started as.
    EXPECT_EQ(target, nlohmann::ordered_json::object());
}
