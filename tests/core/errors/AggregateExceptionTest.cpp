/*
 * Checks the error that bundles several others: it keeps them in the given order, shares them with
 * its clones, refuses a null among them and prints each one with its index.
 */
#include "core/errors/AggregateException.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <gtest/gtest.h>

namespace Quillhaven::QuillCore {
namespace {

TEST(AggregateExceptionTest, KeepsInnerErrorsInOrder)
{
    const auto first = std::make_shared<FormatException>("first");
    const auto second = std::make_shared<IOException>("second");
    const AggregateException error({first, second});
    ASSERT_EQ(error.InnerExceptions().size(), 2u);
    EXPECT_EQ(error.InnerExceptions()[0], first);
    EXPECT_EQ(error.InnerExceptions()[1], second);
    // The single-error view returns the first of the list, so the order given to the constructor
    // matters to callers that look at one reason only.
    EXPECT_EQ(error.InnerException(), first);
    EXPECT_EQ(error.Message(), "One or more errors occurred.");
    EXPECT_FALSE(error.IsSystemFamily());
}

TEST(AggregateExceptionTest, CloneSharesInnerErrors)
{
    const auto reason = std::make_shared<Exception>("reason");
    const AggregateException error(reason);
    const auto clone = std::dynamic_pointer_cast<AggregateException>(error.Clone());
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->InnerExceptions().size(), 1u);
    // Equal pointers show that cloning copies the list but not the errors in it.
    EXPECT_EQ(clone->InnerExceptions()[0], reason);
}

TEST(AggregateExceptionTest, RefusesMissingInnerError)
{
    try {
        // The null stands behind a valid entry, so checking just the first element would not be
        // enough.
        AggregateException error(std::vector<ExceptionPtr>{std::make_shared<Exception>("ok"), nullptr});
        FAIL();
    } catch (const ArgumentNullException& refused) {
        EXPECT_EQ(refused.ParamName(), "innerExceptions");
    }
}

TEST(AggregateExceptionTest, ToStringListsEveryInnerError)
{
    const AggregateException error({std::make_shared<Exception>("alpha"), std::make_shared<Exception>("beta")});
    const std::string text = error.ToString();
    // The numbering starts at zero and matches the index in InnerExceptions().
    EXPECT_NE(text.find("(Inner Exception #0) System.Exception: alpha"), std::string::npos) << text;
    EXPECT_NE(text.find("(Inner Exception #1) System.Exception: beta"), std::string::npos) << text;
}

} // namespace
} // namespace Quillhaven::QuillCore
