// The failure a statement raises, for comparing with EXPECT_EQ: 0 when it raised none.
#pragma once

#include <utility>

#include "report/failure.h"

namespace topscan::testing {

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

}  // namespace topscan::testing
