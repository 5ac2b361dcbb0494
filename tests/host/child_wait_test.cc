// Waiting for a child through the states job control can put it in, with the looks at its state
// scripted: the order in which a stop, a continue and an end come cannot be held otherwise.
#include "host/child_wait-posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <vector>

namespace topscan::host {
namespace {

// No process has this number (the system's largest is far below it), so that a wait for its end
// answers at once.
constexpr int scriptedChild = std::numeric_limits<int>::max();

constexpr int waitingLook = WUNTRACED;
constexpr int passingLook = WNOHANG | WCONTINUED;
constexpr int continued = 0xffff;  // what waitpid reports for a continued child
constexpr int nothingYet = -1;     // a passing look that finds no change

struct Look {
    int options;
    int status;  // the status the look reports, or nothingYet
    bool fails = false;  // the look itself fails, as waitpid with ECHILD
};

struct ChildWaitCase {
    const char* name;
    std::vector<Look> looks;
    CommandStatus expected;
};

class ChildWaitTest : public ::testing::TestWithParam<ChildWaitCase> {};

// Each look must be the one scripted, with the options scripted; a look beyond the script fails
// the test, for the child it would wait for is gone.
TEST_P(ChildWaitTest, EveryStateTheChildPassesThroughIsFollowedToItsEnd)
{
    const std::vector<Look>& script = GetParam().looks;
    std::size_t taken = 0;
    const ChildStateLook look = [&](int child, int& status, int options) -> posix::Result<int> {
        EXPECT_EQ(child, scriptedChild);
        if (taken == script.size()) {
            ADD_FAILURE() << "a look after the child's end was reaped";
            return CallError{"waitpid", ECHILD};
        }
        const Look& next = script[taken++];
        EXPECT_EQ(options, next.options) << "look " << taken;
        if (next.fails)
            return CallError{"waitpid", ECHILD};
        if (next.status == nothingYet)
            return 0;
        status = next.status;
        return child;
    };
    EXPECT_EQ(waitForChild(scriptedChild, look), GetParam().expected);
    EXPECT_EQ(taken, script.size());
}

const ChildWaitCase childWaitCases[] = {
    {"ExitedAtOnce", {{waitingLook, W_EXITCODE(0, 0)}}, CommandStatus::succeeded},
    {"ExitedWithAStatus", {{waitingLook, W_EXITCODE(1, 0)}}, CommandStatus::failed},
    {"EndedBySignal", {{waitingLook, W_EXITCODE(0, SIGKILL)}}, CommandStatus::failed},
    {"EndCannotBeWaitedFor", {{waitingLook, 0, true}}, CommandStatus::failed},
    {"StoppedContinuedAndExited",
     {{waitingLook, W_STOPCODE(SIGTSTP)}, {passingLook, continued}, {waitingLook, W_EXITCODE(0, 0)}},
     CommandStatus::succeeded},
    // The child was continued and ended between the look that saw it stop and the next: that
    // look reaps it, and its exit is the command's.
    {"ContinuedAndExitedBeforeTheNextLook",
     {{waitingLook, W_STOPCODE(SIGSTOP)}, {passingLook, W_EXITCODE(0, 0)}},
     CommandStatus::succeeded},
    {"ContinuedAndFailedBeforeTheNextLook",
     {{waitingLook, W_STOPCODE(SIGSTOP)}, {passingLook, W_EXITCODE(3, 0)}},
     CommandStatus::failed},
    {"KilledWhileStopped",
     {{waitingLook, W_STOPCODE(SIGSTOP)}, {passingLook, W_EXITCODE(0, SIGTERM)}},
     CommandStatus::failed},
    {"StoppedTwice",
     {{waitingLook, W_STOPCODE(SIGTSTP)}, {passingLook, continued}, {waitingLook, W_STOPCODE(SIGTSTP)},
      {passingLook, continued}, {waitingLook, W_EXITCODE(0, 0)}},
     CommandStatus::succeeded},
};

INSTANTIATE_TEST_SUITE_P(States, ChildWaitTest, ::testing::ValuesIn(childWaitCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan::host
