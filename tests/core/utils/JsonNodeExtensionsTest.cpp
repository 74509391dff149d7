/*
 * Pins lenient reading of nlohmann JSON nodes and of HTTP response bodies. ValueOrDefault follows
 * a path of dotted names and [index] parts and returns the given default when nothing is found
 * there, while a value of the wrong type or a malformed path throws. The parameterized suite feeds
 * bodies to AsyncContentAsJson, which reports failure through a rejected task.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/network/HttpResponseMessage.hpp"
#include "core/utils/JsonNodeExtensions.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;
using nlohmann::json;

TEST(JsonNodeExtensionsTest, NullAndEmptyChecks)
{
    const json* none = nullptr;
    json null = nullptr;
    // A null pointer and a node holding JSON null count as the same thing.
    EXPECT_TRUE(JsonNodeExtensions::IsNull(none));
    EXPECT_TRUE(JsonNodeExtensions::IsNull(&null));
    for (const json& empty : {json::array(), json::object(), json("")}) {
        EXPECT_FALSE(JsonNodeExtensions::IsNull(&empty));
        EXPECT_TRUE(JsonNodeExtensions::IsNullOrEmpty(&empty)) << empty.dump();
    }
    // Zero and false are values, not emptiness, so a field holding them must not be taken for an
    // absent one.
    for (const json& full : {json::array({1}), json{{"a", 1}}, json("x"), json(0), json(false)}) {
        EXPECT_FALSE(JsonNodeExtensions::IsNullOrEmpty(&full)) << full.dump();
    }
}

TEST(JsonNodeExtensionsTest, ValueOrDefaultFollowsPaths)
{
    json doc = json::parse(R"({"level":{"units":[{"x":3},{"x":null}],"name":"forest"},"count":"7"})");
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.units[0].x", -1), 3);
    // A node that is present but null gives the default, just like the index past the end and the
    // missing name below.
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.units[1].x", -1), -1);
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.units[5].x", -1), -1);
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.missing", -1), -1);
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<std::string>(&doc, "level.name", ""), "forest");
    // "name" holds a string, which has no members to descend into, so the walk ends with the
    // default.
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.name.deeper", 4), 4);
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(static_cast<const json*>(nullptr), "a", 2), 2);
    // The node exists but holds the string "7", which is not converted. Throwing here keeps wrong
    // data from passing as the default.
    EXPECT_THROW(JsonNodeExtensions::ValueOrDefault<int>(&doc, "count", 0), FormatException);
    // An index that is no number and a bracket left open are mistakes in the path itself, so the
    // default does not cover them.
    EXPECT_THROW(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.units[x]", 0), ArgumentException);
    EXPECT_THROW(JsonNodeExtensions::ValueOrDefault<int>(&doc, "level.units[0", 0), ArgumentException);

    EXPECT_EQ(JsonNodeExtensions::ValueOrNull<std::string>(&doc["count"]), "7");
    EXPECT_FALSE(JsonNodeExtensions::ValueOrNull<int>(&doc["level"]["units"][1]["x"]).has_value());
    nlohmann::ordered_json ordered = {{"a", {{"b", 2}}}};
    EXPECT_EQ(JsonNodeExtensions::ValueOrDefault<int>(&ordered, "a.b", 0), 2);
}

namespace {

struct ContentCase {
    const char* name;
    std::optional<std::string> body; // nullopt: a response without a body
    // True just for bodies that hold a JSON object; an array or a number is valid JSON but is
    // rejected like broken text.
    bool resolves;
};

class AsyncContentAsJson : public ::testing::TestWithParam<ContentCase> {};

TEST_P(AsyncContentAsJson, ParsesObjectBodiesAndRejectsTheRest)
{
    const ContentCase& c = GetParam();
    Quillhaven::QuillCore::HttpSystem::HttpResponseMessage response(200);
    // Without a body the content is never set, which is a different case from content holding an
    // empty string.
    if (c.body) {
        response.Content(std::make_shared<Quillhaven::QuillCore::HttpSystem::StringContent>(*c.body));
    }
    auto task = JsonNodeExtensions::AsyncContentAsJson(response);
    using Quillhaven::QuillCore::QuillTasks::QuillTaskStatus;
    // The status is read straight after the call with no waiting, so for these in-memory bodies
    // the task must already be settled when it is returned.
    ASSERT_EQ(task->Status(), c.resolves ? QuillTaskStatus::Resolved : QuillTaskStatus::Rejected);
    if (c.resolves) {
        EXPECT_EQ(task->Result(), nlohmann::json::parse(*c.body));
    } else {
        EXPECT_NE(task->Error(), nullptr);
    }
}

// The lambda at the end makes each row's name part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AsyncContentAsJson,
    ::testing::Values(ContentCase{"Object", R"({"a":1,"b":[true,null]})", true},
                      ContentCase{"EmptyObject", "{}", true},
                      ContentCase{"Array", "[1,2]", false},
                      ContentCase{"Number", "42", false},
                      ContentCase{"Broken", R"({"a":)", false},
                      ContentCase{"Empty", "", false},
                      ContentCase{"NoBody", std::nullopt, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
