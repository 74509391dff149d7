/*
 * Checks the built-in error kinds as a family: the reported type name, the system-family flag, the
 * inheritance between kinds and the default texts. A parameterized test runs each kind through
 * creation, cloning and rethrowing by way of its base class, so it shows whether the concrete type
 * survives each step. The remaining tests cover catching by base and how an argument error
 * combines its message with the parameter name.
 */
#include "core/errors/SystemExceptions.hpp"

#include "core/errors/AggregateException.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Quillhaven::QuillCore {
namespace {

// The factory returns a base pointer, so kinds with different constructors fit into one table and
// the test sees them only through the virtual interface.
struct FamilyCase {
    std::function<std::shared_ptr<Exception>()> make;
    std::string typeName;
    bool systemFamily;
};

class SystemFamilyTest : public testing::TestWithParam<FamilyCase> {};

TEST_P(SystemFamilyTest, TypeNameFamilyAndCloneAgree)
{
    const auto& param = GetParam();
    const auto error = param.make();
    EXPECT_EQ(error->TypeName(), param.typeName);
    EXPECT_EQ(error->IsSystemFamily(), param.systemFamily);
    const auto clone = error->Clone();
    EXPECT_EQ(clone->TypeName(), param.typeName);
    EXPECT_EQ(clone->Message(), error->Message());
    // The clone must be a separate object, not a second pointer to the same one.
    EXPECT_NE(clone.get(), error.get());
    // Catching by base reference avoids slicing, so TypeName() still answers for the object really
    // thrown.
    try {
        error->Rethrow();
    } catch (const Exception& thrown) {
        EXPECT_EQ(thrown.TypeName(), param.typeName);
        EXPECT_EQ(thrown.IsSystemFamily(), param.systemFamily);
    }
}

// The first two rows are not in the system family although their names start with "System.", so
// the flag cannot be worked out from the type name.
INSTANTIATE_TEST_SUITE_P(
    Errors, SystemFamilyTest,
    testing::Values(
        FamilyCase{[] { return std::make_shared<Exception>("x"); }, "System.Exception", false},
        FamilyCase{[] { return std::make_shared<AggregateException>(std::make_shared<Exception>("x")); },
                   "System.AggregateException", false},
        FamilyCase{[] { return std::make_shared<ArgumentException>("x", "p"); }, "System.ArgumentException", true},
        FamilyCase{[] { return std::make_shared<ArgumentNullException>("p"); }, "System.ArgumentNullException", true},
        FamilyCase{[] { return std::make_shared<ArgumentOutOfRangeException>("p"); },
                   "System.ArgumentOutOfRangeException", true},
        FamilyCase{[] { return std::make_shared<InvalidOperationException>(); }, "System.InvalidOperationException", true},
        FamilyCase{[] { return std::make_shared<ObjectDisposedException>(); }, "System.ObjectDisposedException", true},
        FamilyCase{[] { return std::make_shared<NullReferenceException>(); }, "System.NullReferenceException", true},
        FamilyCase{[] { return std::make_shared<FormatException>(); }, "System.FormatException", true},
        FamilyCase{[] { return std::make_shared<OperationCanceledException>(); }, "System.OperationCanceledException", true},
        FamilyCase{[] { return std::make_shared<TaskCanceledException>(); },
                   "System.Threading.Tasks.TaskCanceledException", true},
        FamilyCase{[] { return std::make_shared<IOException>(); }, "System.IO.IOException", true},
        FamilyCase{[] { return std::make_shared<KeyNotFoundException>(); },
                   "System.Collections.Generic.KeyNotFoundException", true}));

// EXPECT_THROW accepts a type derived from the one named, so each line fails if that inheritance
// is lost and handlers for the base would stop matching.
TEST(SystemExceptionsTest, DerivedKindsAreCaughtAsTheirBases)
{
    EXPECT_THROW(Raise(ObjectDisposedException("gone")), InvalidOperationException);
    EXPECT_THROW(Raise(TaskCanceledException()), OperationCanceledException);
    EXPECT_THROW(Raise(ArgumentNullException("p")), ArgumentException);
    EXPECT_THROW(Raise(ArgumentOutOfRangeException("p")), ArgumentException);
}

TEST(SystemExceptionsTest, ArgumentNullNamesParameterOrCarriesSentence)
{
    // The lone argument is the parameter's name, not a message; the message falls back to the
    // default.
    const ArgumentNullException named("completeHandler");
    EXPECT_EQ(named.ParamName(), "completeHandler");
    EXPECT_EQ(named.Message(), "Value cannot be null.");
    // what() appends the parameter name, while Message() stays without it.
    EXPECT_STREQ(named.what(), "Value cannot be null. (Parameter 'completeHandler')");

    // WithMessage is the way to give only a sentence; the parameter name stays empty, and so
    // what() adds no suffix.
    const auto sentence = ArgumentNullException::WithMessage("type can not be null or emprty!");
    EXPECT_EQ(sentence.ParamName(), "");
    EXPECT_EQ(sentence.Message(), "type can not be null or emprty!");
    EXPECT_STREQ(sentence.what(), "type can not be null or emprty!");

    const ArgumentNullException both("request", "Request is required");
    EXPECT_EQ(both.Message(), "Request is required");
    // ToString() carries the same parameter suffix as what(), behind the type name.
    EXPECT_EQ(both.ToString(), "System.ArgumentNullException: Request is required (Parameter 'request')");
}

TEST(SystemExceptionsTest, DefaultTextsAreThePlatformOnes)
{
    // The exact wording matters to code that compares messages, as the game flow example does with
    // its cancelled request.
    EXPECT_EQ(TaskCanceledException().Message(), "A task was canceled.");
    EXPECT_EQ(OperationCanceledException().Message(), "The operation was canceled.");
    EXPECT_EQ(NullReferenceException().Message(), "Object reference not set to an instance of an object.");
}

} // namespace
} // namespace Quillhaven::QuillCore
