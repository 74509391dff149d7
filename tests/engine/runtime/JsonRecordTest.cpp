#include "engine/runtime/JsonRecord.hpp"

#include <gtest/gtest.h>

namespace RecordTest {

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
    EXPECT_EQ(bag.Points[1].X, 0);
    EXPECT_EQ(bag.Points[1].Y, 3);
    ASSERT_TRUE(bag.Extra.has_value());
    EXPECT_EQ(bag.Extra->X, 4);
    EXPECT_EQ(bag.Names, (std::vector<std::string>{"n"}));
    EXPECT_EQ(ParseRecord<Bag>(R"({"Points": [{"X": 2.0, "Y": -2147483648}]})", "bag").Points[0].Y, -2147483648);
}

TEST(JsonRecord, AbsentAndNullKeysGiveDefaults)
{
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
                      // A float field cannot hold 1e300: read anyway it would be infinity.
                      BadCase{R"({"Speed": 1e300})", "at Speed: the number 1e+300 is out of range"}));

} // namespace
