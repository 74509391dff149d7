/*
 * Checks that Dispatch passes its arguments to a callable and does nothing for an empty
 * std::function or a null function pointer, leaving 2 + 3 = 5.
 */
#include "core/utils/ActionExtensions.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace Quillhaven::QuillCore::Utils;

TEST(ActionExtensionsTest, DispatchCallsOnlyPresentActions)
{
    int calls = 0;
    std::function<void(int, int)> add = [&](int x, int y) { calls += x + y; };
    ActionExtensions::Dispatch(add, 2, 3);
    std::function<void(int, int)> none;
    ActionExtensions::Dispatch(none, 2, 3);
    void (*nullFunction)() = nullptr;
    ActionExtensions::Dispatch(nullFunction);
    EXPECT_EQ(calls, 5);
}
