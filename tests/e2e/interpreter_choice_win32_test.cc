// The end-to-end cases run twice: as they stand, with cmd.exe's listing and copies done in
// process, and with TOPSCAN_WINDOWS_REAL_CMD set, with every command started in a copy of the
// real cmd.exe, so that each case holds both ways. Cases that concern the work done in process
// skip in the second run (testing::everyCommandInRealCmd).
#include <gtest/gtest.h>

#include "support/windows_real_cmd.h"

namespace topscan::e2e {
namespace {

class RealCmdForEveryRun final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (testing::everyCommandInRealCmd())
            ::SetEnvironmentVariableW(L"COMSPEC", testing::realCmdCopy().c_str());
    }
};

const ::testing::Environment* const realCmdForEveryRun = ::testing::AddGlobalTestEnvironment(new RealCmdForEveryRun);

}  // namespace
}  // namespace topscan::e2e
