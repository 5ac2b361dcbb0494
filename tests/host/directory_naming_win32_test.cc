// How the Windows host reads the directory in a name: a leading drive is a directory part of its
// own, and it names that drive's current directory, not its root.
#include <gtest/gtest.h>

#include "host/file_services-win32.h"
#include "support/windows_scratch_directory.h"

namespace topscan::host {
namespace {

using testing::ScratchDirectory;

// The drive's current directory is the process's own, so the test works in the scratch directory.
class Win32DirectoryNamingTest : public ::testing::Test {
protected:
    ScratchDirectory dir;
    Win32FileServices files;
    testing::WorkingIn working{dir};
};

TEST_F(Win32DirectoryNamingTest, ALeadingDriveEndsTheDirectoryPart)
{
    const DirectoryNaming naming = files.directoryNaming();
    EXPECT_EQ(directoryPartOf("a:*.txt", naming), "a:");
    EXPECT_EQ(directoryPartOf("c:notes.txt", naming), "c:");
    EXPECT_EQ(directoryPartOf("c:docs\\*.txt", naming), "c:docs\\");
    EXPECT_EQ(directoryPartOf("docs/*.txt", naming), "docs/");
    EXPECT_EQ(asDirectoryPart("docs", naming), "docs\\");
    EXPECT_EQ(asDirectoryPart("c:", naming), "c:");
}

TEST_F(Win32DirectoryNamingTest, ADriveAloneIsItsCurrentDirectory)
{
    dir.makeDirectory("docs");
    dir.write("docs\\one.txt", "one\r\n");
    const std::string drive = dir.oemPath().substr(0, 2);
    ASSERT_EQ(drive[1], ':') << dir.oemPath();
    EXPECT_TRUE(files.isDirectory(drive));
    EXPECT_TRUE(files.isDirectory(drive + "docs"));
    EXPECT_TRUE(files.isDirectory(drive + "docs\\"));
    EXPECT_FALSE(files.isDirectory(drive + "docs\\one.txt"));
    EXPECT_FALSE(files.isDirectory(drive + "missing"));
}

}  // namespace
}  // namespace topscan::host
