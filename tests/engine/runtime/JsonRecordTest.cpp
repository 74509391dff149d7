/*
 * Checks how JSON text is turned into C++ structs and how bad text is reported. Two record types
 * are declared with a macro that lists their fields, and the tests parse text into the outer one
 * and inspect the fields or the error message. Parsing has two stages that can fail: reading the
 * text, with errors given by line and column, and filling the fields, with errors given by the
 * path to the field.
 */
#include "engine/runtime/JsonRecord.hpp"

#include <gtest/gtest.h>

namespace RecordTest {

// The initial values matter: a key that is absent from the text leaves its field at them.
struct Point {
    int X = 0;
    int Y = 0;
};
ENGINE_JSON_RECORD(Point, X, Y)

struct Bag {
    std::string Id;
    bool Flag = false;
    float Speed = 0;
    std::vector<Point> Points;
    std::optional<Point> Extra;
    std::vector<std::string> Names;
};
// The names given here serve as the JSON keys as well, so renaming a field changes the text that
// is accepted.
ENGINE_JSON_RECORD(Bag, Id, Flag, Speed, Points, Extra, Names)

} // namespace RecordTest

namespace {

using Engine::Json::JsonError;
using Engine::Json::ParseRecord;
using RecordTest::Bag;

TEST(JsonRecord, FillsFieldsByNameAndIgnoresUnknownKeys)
{
    Bag bag = ParseRecord<Bag>(R"({"Id": "a", "Flag": true, "Speed": 1.5, "Points": [{"X": 1, "Y": 2}, {"Y": 3}],
                                   "Extra": {"X": 4}, "Names": ["n"], "Unknown": [1, 2]})",
                               "bag");
    EXPECT_EQ(bag.Id, "a");
    EXPECT_TRUE(bag.Flag);
    EXPECT_FLOAT_EQ(bag.Speed, 1.5f);
    ASSERT_EQ(bag.Points.size(), 2u);
    // The second point has no X, so it keeps the 0 from the struct while Y is read as 3.
    EXPECT_EQ(bag.Points[1].X, 0);
    EXPECT_EQ(bag.Points[1].Y, 3);
    ASSERT_TRUE(bag.Extra.has_value());
    EXPECT_EQ(bag.Extra->X, 4);
    EXPECT_EQ(bag.Names, (std::vector<std::string>{"n"}));
    // A number written as 2.0 is taken for an int because it has no fraction, and -2147483648 is
    // the lowest 32-bit value and still fits.
    EXPECT_EQ(ParseRecord<Bag>(R"({"Points": [{"X": 2.0, "Y": -2147483648}]})", "bag").Points[0].Y, -2147483648);
}

TEST(JsonRecord, AbsentAndNullKeysGiveDefaults)
{
    // A null is treated like an absent key, also for fields that are not optional.
    for (const char* text : {"{}", R"({"Id": null, "Flag": null, "Points": null, "Extra": null})"}) {
        Bag bag = ParseRecord<Bag>(text, "bag");
        EXPECT_EQ(bag.Id, "");
        EXPECT_FALSE(bag.Flag);
        EXPECT_EQ(bag.Speed, 0.0f);
        EXPECT_TRUE(bag.Points.empty());
        EXPECT_FALSE(bag.Extra.has_value());
    }
}

struct BadCase {
    const char* text;
    const char* expected;  // a part the message must hold
};

// Each case must fail with a message that names the resource and holds the case's own part.
class JsonRecordErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonRecordErrors, NameTheResourceAndThePositionOrField)
{
    try {
        ParseRecord<Bag>(GetParam().text, "LevelsConfigs");
        FAIL() << "no error for " << GetParam().text;
    } catch (const JsonError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find("LevelsConfigs"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    }
}

// In the first case the colon is missing after "Flag" on the third line. The word true fills
// columns 10 to 13, and the error points at its last character. Field paths count list items from
// 0, so the second point's X is Points[1].X. The value 3000000000 is whole but above the int limit
// of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRecordErrors,
    ::testing::Values(BadCase{"{\n  \"Id\": \"a\",\n  \"Flag\" true\n}", "line 3, column 13"},
                      BadCase{"", "line 1, column 1"}, BadCase{"{\"Id\": \"a\"", "line 1"},
                      BadCase{R"({"Id": 5})", "at Id: expected a text"},
                      BadCase{R"({"Points": [{"X": 1}, {"X": "two"}]})", "at Points[1].X: expected a whole number, found string"},
                      BadCase{R"({"Extra": [1]})", "at Extra: expected an object"},
                      BadCase{R"({"Flag": 1})", "at Flag: expected true or false"},
                      BadCase{"[1, 2]", "expected an object"},
                      BadCase{R"({"Points": [{"X": 1e20}]})", "at Points[0].X: the number"},
                      BadCase{R"({"Points": [{"X": 3000000000}]})", "out of range"},
                      BadCase{R"({"Points": [{"Y": 2.5}]})", "expected a whole number"},
                      // Too large for any number type: the JSON library reports it apart from syntax errors.
                      BadCase{R"({"Points": [{"X": 1e400}]})", "number overflow parsing '1e400'"},
                      // Beyond a float: it would be read as infinity.
                      BadCase{R"({"Speed": -1e39})", "at Speed: the number -1e+39 is out of range"}));

// Wraps the inner text in the given number of lists: Nested(2) gives [[1]]. The count must not be
// negative, since the cast would turn it into a huge length.
std::string Nested(int levels, const std::string& inner = "1")
{
    return std::string(static_cast<std::size_t>(levels), '[') + inner + std::string(static_cast<std::size_t>(levels), ']');
}

TEST(JsonRecord, TextsNestingDeeperThanTheLimitAreRefused)
{
    const int limit = Engine::Json::kMaxNesting;
    // Exactly at the limit is still accepted, and the value survives unchanged when written out
    // again.
    EXPECT_EQ(Engine::Json::Parse(Nested(limit), "deep").dump(), Nested(limit));
    const std::string objects = R"({"a": {"a": {"a": 1}}})";
    // Three objects inside each other fit a limit of 3; the same text is refused below with a
    // limit of 2.
    EXPECT_EQ(Engine::Json::Parse(objects, "objects", 3).dump(), R"({"a":{"a":{"a":1}}})");
    struct Case {
        const char* label;
        std::string text;
        int limit;
    };
    // In the last case three lists surround an empty one, which makes four levels against a limit
    // of 3.
    const Case cases[] = {
        {"one level too many", Nested(limit + 1), limit},
        {"far too deep", Nested(100000), limit},
        {"objects count as levels", objects, 2},
        {"an empty innermost list counts", Nested(3, "[]"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Engine::Json::Parse(c.text, "LevelsConfigs", c.limit);
            FAIL() << "no error";
        } catch (const JsonError& error) {
            // The whole message is compared, so it must quote the limit passed to the call and not
            // the default one.
            EXPECT_EQ(std::string(error.what()), "LevelsConfigs: invalid JSON: arrays and objects nest more than " +
                                                     std::to_string(c.limit) + " levels deep");
        }
    }
}

// The text is well formed and an unknown key would otherwise be skipped, so the depth is the
// reason for the error.
TEST(JsonRecord, ADeepValueUnderAnIgnoredKeyIsRefusedToo)
{
    // Ignored or not, the value would be built (and copied with the record's text) before the record is read.
    EXPECT_THROW(ParseRecord<Bag>(R"({"Id": "a", "Unknown": )" + Nested(20000) + "}", "bag"), JsonError);
}

} // namespace
