// The lock that keeps a second run out of the current directory, as the file table reads the
// host's answer.
#include <gtest/gtest.h>

#include "files/file_table_fixture.h"

namespace topscan {
namespace {

TEST_F(FileTableTest, DirectoryLockHeldByAnotherRunIsFailure70)
{
    struct Case {
        const char* title;
        std::optional<host::SystemFailure> answer;  // none: the lock is free
        FailureCode failure;
    } cases[] = {
        {"free", std::nullopt, 0},
        {"held by another run",
         host::SystemAnswer::refusal(host::refusal::accessDenied, host::extended_error::lockViolation),
         failure::permissionDenied},
        {"refused otherwise", host::SystemAnswer::refusal(host::refusal::accessDenied), failure::pathFileAccessError},
        {"device failure", host::SystemAnswer::deviceFailure(host::critical_error::notReady), failure::diskNotReady},
    };
    for (const Case& c : cases) {
        testing::FakeFileServices services;
        if (c.answer)
            services.on(testing::FileCallKind::lock, "/work").answers(*c.answer);
        FileTable lockingTable(services, machine);
        EXPECT_EQ(testing::failureOf([&] { lockingTable.lockCurrentDirectory(); }), c.failure) << c.title;
        EXPECT_EQ(services.callsOf(testing::FileCallKind::lock).size(), 1u) << c.title;
        EXPECT_EQ(lockingTable.openCount(), 0u) << "the lock is no open file";
    }
}

}  // namespace
}  // namespace topscan
