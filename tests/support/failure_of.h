// Checks on raised failures. Failures are exceptions only on the way to the top of the program,
// so a test that expects one must catch it itself, and must notice both an action that returns
// and one that raises a different code.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "report/failure.h"

namespace topscan::testing {

// The failure a statement raises, for comparing with EXPECT_EQ: 0 when it raised none.
template <typename Statement>
FailureCode failureOf(Statement&& statement)
{
    try {
        std::forward<Statement>(statement)();
    } catch (const Failure& raised) {
        return raised.code;
    }
    return 0;
}

inline std::string describeFailureCode(FailureCode code)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
    return std::to_string(code) + " (0x" + hex + ")";
}

// For EXPECT_TRUE/ASSERT_TRUE when the caller wants to add its own context with <<.
template <typename Action>
::testing::AssertionResult raisesFailure(FailureCode expected, Action&& action)
{
    FailureCode raised = 0;
    try {
        raised = failureOf(std::forward<Action>(action));
    } catch (...) {
        return ::testing::AssertionFailure() << "expected failure " << describeFailureCode(expected)
                                             << ", but something other than a Failure was thrown";
    }
    if (raised == expected)
        return ::testing::AssertionSuccess();
    if (raised == 0)
        return ::testing::AssertionFailure() << "expected failure " << describeFailureCode(expected)
                                             << ", but the action returned normally";
    return ::testing::AssertionFailure() << "expected failure " << describeFailureCode(expected) << ", but failure "
                                         << describeFailureCode(raised) << " was raised";
}

// Reports a mismatch at the caller's line, not at this header's. The builtins stand in for
// std::source_location, which not every compiler here can pair with the installed library.
template <typename Action>
void expectFailure(FailureCode expected, Action&& action, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE())
{
    const ::testing::AssertionResult result = raisesFailure(expected, std::forward<Action>(action));
    if (!result)
        ADD_FAILURE_AT(file, line) << result.message();
}

}  // namespace topscan::testing
