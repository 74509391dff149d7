/*
 * Checks how library errors keep their concrete type, message, inner error and stack trace while
 * being raised, stored and raised again. Raise records a trace; ToException turns a caught
 * std::exception_ptr into a shared library error, which Rethrow throws again with its old trace,
 * while RaiseCopy throws a copy with a new one. Errors that are not the library's own are
 * converted into the system family.
 */
#include "core/errors/Exception.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace Quillhaven::QuillCore {
// Outside the anonymous namespace: the trace can only name functions with exported symbols.
namespace ErrorsTest {

// FullTypeName is what TypeName() and ToString() report, and the part after its last dot is the
// short name. The class passes itself to the base so that cloning and rethrowing can keep the
// concrete type.
class GameRuleException : public ExceptionType<GameRuleException> {
public:
    static constexpr std::string_view FullTypeName = "Fenceline.GameRuleException";
    using ExceptionType::ExceptionType;
};

// Inlining would merge this function into its caller and remove the frame whose name the trace
// test looks for.
[[gnu::noinline]] void RaiseFromNamedFunction()
{
    Raise(GameRuleException("bad move"));
}

} // namespace ErrorsTest

namespace {

using ErrorsTest::GameRuleException;
using ErrorsTest::RaiseFromNamedFunction;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ExceptionTest, CreatedErrorHasNoStackTrace)
{
    GameRuleException error("not raised");
    EXPECT_TRUE(error.StackTrace().empty());
    // Cloning is not raising, so the copy has no trace either.
    EXPECT_TRUE(error.Clone()->StackTrace().empty());
}

TEST(ExceptionTest, RaiseRecordsStackTraceMostRecentCallFirst)
{
    try {
        RaiseFromNamedFunction();
        FAIL() << "Raise returned";
    } catch (const GameRuleException& error) {
        const auto lines = Lines(error.StackTrace());
        ASSERT_GE(lines.size(), 2u) << error.StackTrace();
        // The top line has to be the function that called Raise, with the library's own capturing
        // frames left out.
        EXPECT_NE(lines[0].find("RaiseFromNamedFunction"), std::string::npos) << error.StackTrace();
        EXPECT_EQ(lines[0].find("CaptureStackTrace"), std::string::npos) << error.StackTrace();
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(lines[0].rfind("at ", 0), 0u);
    }
}

TEST(ExceptionTest, RethrowKeepsDynamicTypeAndTrace)
{
    std::shared_ptr<Exception> stored;
    try {
        RaiseFromNamedFunction();
    } catch (...) {
        // The shared result outlives the catch block, so the error can be thrown again later.
        stored = ToException(std::current_exception());
    }
    ASSERT_NE(stored, nullptr);
    const ExceptionPtr asBase = stored;
    try {
        asBase->Rethrow();
    } catch (const GameRuleException& error) {
        EXPECT_EQ(error.Message(), "bad move");
        // Rethrow keeps the recorded trace, so it still points at the first raise rather than at
        // this call.
        EXPECT_EQ(error.StackTrace(), stored->StackTrace());
        EXPECT_FALSE(error.StackTrace().empty());
        // Returning from the matching handler leaves FAIL reachable only if another type arrived
        // or nothing was thrown.
        return;
    } catch (...) {
    }
    FAIL() << "Rethrow lost the dynamic type";
}

TEST(ExceptionTest, RaiseCopyThrowsDynamicTypeWithFreshTrace)
{
    const ExceptionPtr error = std::make_shared<InvalidOperationException>("state");
    EXPECT_TRUE(error->StackTrace().empty());
    try {
        RaiseCopy(*error);
    } catch (const InvalidOperationException& copy) {
        EXPECT_EQ(copy.Message(), "state");
        EXPECT_FALSE(copy.StackTrace().empty());
        // The trace goes to the thrown copy; the const original stays as it was created.
        EXPECT_TRUE(error->StackTrace().empty());
        return;
    }
    FAIL();
}

TEST(ExceptionTest, ToExceptionClonesLibraryErrors)
{
    const auto inner = std::make_shared<FormatException>("inner");
    auto converted = ToException(std::make_exception_ptr(GameRuleException("rule", inner)));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->TypeName(), "Fenceline.GameRuleException");
    EXPECT_EQ(converted->Message(), "rule");
    // The inner error is shared by pointer, not cloned along with the outer one.
    EXPECT_EQ(converted->InnerException(), inner);
    EXPECT_FALSE(converted->IsSystemFamily());
    EXPECT_NE(dynamic_cast<GameRuleException*>(converted.get()), nullptr);
}

TEST(ExceptionTest, ToExceptionTurnsForeignErrorsIntoSystemFamily)
{
    auto outOfRange = ToException(std::make_exception_ptr(std::out_of_range("index 7")));
    ASSERT_NE(outOfRange, nullptr);
    EXPECT_TRUE(outOfRange->IsSystemFamily());
    EXPECT_EQ(outOfRange->Message(), "index 7");

    auto badAlloc = ToException(std::make_exception_ptr(std::bad_alloc()));
    ASSERT_NE(badAlloc, nullptr);
    EXPECT_TRUE(badAlloc->IsSystemFamily());
    // The standard leaves the text of bad_alloc to the implementation, so only its presence is
    // checked.
    EXPECT_FALSE(badAlloc->Message().empty());

    // An int has no message to take over, so a fixed text stands in for it.
    auto unknown = ToException(std::make_exception_ptr(42));
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(unknown->IsSystemFamily());
    EXPECT_EQ(unknown->Message(), "An error of unknown type was raised.");

    EXPECT_EQ(ToException(nullptr), nullptr);
}

TEST(ExceptionTest, ToStringShowsTypeMessageInnerAndTrace)
{
    const auto inner = std::make_shared<IOException>("disk gone");
    GameRuleException outer("cannot save", inner);
    outer.SetStackTrace("at A\nat B");
    const std::string text = outer.ToString();
    // The prefix check fixes the order of type, message and inner error; the outer trace is looked
    // for separately, after a line break.
    EXPECT_EQ(text.rfind("Fenceline.GameRuleException: cannot save ---> System.IO.IOException: disk gone", 0), 0u)
        << text;
    EXPECT_NE(text.find("\nat A\nat B"), std::string::npos) << text;
    EXPECT_EQ(outer.ShortTypeName(), "GameRuleException");
}

} // namespace
} // namespace Quillhaven::QuillCore
