/*
 * Removing a file by name through the file table is tried on the in-memory file system, where
 * relative names resolve against /work. A removed file is gone, an absent one passes quietly, and
 * a host's refusal becomes a failure code. The last test builds a fresh file system and table per
 * case, so one scripted answer cannot reach the next.
 */
#include <gtest/gtest.h>

#include "files/file_table_fixture.h"

namespace topscan {
namespace {

TEST_F(FileTableTest, RemovingTakesTheFileAwayByItsFullPath)
{
    files.addFile("/work/topscan.sng", "old copy");
    table->removeFile(text("topscan.sng"));
    EXPECT_FALSE(files.exists("/work/topscan.sng"));
}

TEST_F(FileTableTest, RemovingAFileThatIsNotThereIsNoFailure)
{
    EXPECT_EQ(testing::failureOf([&] { table->removeFile(text("topscan.sng")); }), 0);
    // A missing directory on the way to the name is as quiet as a missing file.
    EXPECT_EQ(testing::failureOf([&] { table->removeFile(text("missing/topscan.sng")); }), 0);
}

TEST_F(FileTableTest, RefusedRemovalFollowsTheAccessDeniedRule)
{
    // The first two answers differ just in the extended error: a sharing violation turns the
    // access failure into permissionDenied.
    struct Case {
        host::SystemFailure answer;
        FailureCode failure;
    } cases[] = {
        {host::SystemAnswer::refusal(host::refusal::accessDenied), failure::pathFileAccessError},
        {host::SystemAnswer::refusal(host::refusal::accessDenied, host::extended_error::sharingViolation),
         failure::permissionDenied},
        {host::SystemAnswer::deviceFailure(host::critical_error::writeProtected), failure::permissionDenied},
        {host::SystemAnswer::deviceFailure(host::critical_error::other), failure::deviceInputOutputError},
    };
    for (const auto& c : cases) {
        testing::FakeFileServices refusing;
        refusing.addFile("/work/topscan.sng", "old copy");
        refusing.on(testing::FileCallKind::remove, "/work/topscan.sng").answers(c.answer);
        FileTable refusingTable(refusing, machine);
        EXPECT_EQ(testing::failureOf([&] { refusingTable.removeFile(text("topscan.sng")); }), c.failure);
    }
}

}  // namespace
}  // namespace topscan
