// The file table on this host's real file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/file_table.h"
#include "files/line_format.h"
#include "host/file_services-posix.h"
#include "support/failure_of.h"
#include "support/fake_machine.h"
#include "support/small_file_system.h"
#include "support/temporary_directory.h"
#include "text/string_space.h"

namespace topscan {
namespace {

Text text(std::string_view bytes)
{
    return Text(bytes);
}

// Runs the table on the real file services, with a fresh temporary directory for each test. Only
// the machine is a fake.
class PosixFileTableTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the temporary directory goes before the table
    // does. Closing here ends the channels while their files are still in place.
    void TearDown() override { table.closeFiles({}); }
    std::string path(const std::string& name) const { return directory + "/" + name; }
    std::string contents(const std::string& name) const { return testing::readFile(path(name)); }

    // The order of these members matters: the table is built from the two above it, and the
    // directory name is taken from scratch.
    host::PosixFileServices files;
    testing::FakeMachine machine;
    FileTable table{files, machine};
    testing::TemporaryDirectory scratch;
    std::string directory = scratch.path().string();
};

TEST_F(PosixFileTableTest, LinesWrittenAndReadBack)
{
    std::ofstream(path("out")) << std::string(1000, 'o');
    table.openFile(text("O"), 2, text(path("out")));
    EXPECT_EQ(contents("out").size(), 1000u) << "the old contents stay until the first flush";
    writeLine(table, 2, text("first"));
    writeLine(table, 2, Text(std::string(700, 's')));
    // The first line takes 5 + 2 bytes and the second 700 + 2. The 1000 old bytes do not count
    // towards the length of an output channel.
    EXPECT_EQ(table.fileLength(2), 7 + 702);
    table.closeFiles({2});

    table.openFile(text("I"), 1, text(path("out")));
    Text line;
    readLine(table, 1, line);
    EXPECT_EQ(line.bytes(), "first");
    readLine(table, 1, line);
    EXPECT_EQ(line.length(), 700u);
    EXPECT_EQ(table.endOfFile(1), -1);
}

TEST_F(PosixFileTableTest, OpeningFailuresOnTheRealFileSystem)
{
    EXPECT_EQ(testing::failureOf([&] { table.openFile(text("I"), 1, text(path("missing"))); }), failure::fileNotFound);
    // A missing directory is pathNotFound in every mode, since output and random can create a file
    // but not the directory for it.
    for (const char* mode : {"I", "O", "R"}) {
        EXPECT_EQ(testing::failureOf([&] { table.openFile(text(mode), 1, text(path("nodir/f"))); }),
                  failure::pathNotFound)
            << mode;
    }
    table.openFile(text("R"), 3, text(path("new")));
    EXPECT_EQ(table.fileLength(3), 0);
    EXPECT_TRUE(std::filesystem::exists(path("new")));
}

// Hard links give one file several full paths; an output channel must not share its file all the
// same. A symbolic link is never followed at all.
TEST_F(PosixFileTableTest, OutputThroughALinkToAnOpenFileIsAlreadyOpen)
{
    std::ofstream(path("real")) << "kept\r\n";
    std::filesystem::create_symlink(path("real"), path("symbolic"));
    std::filesystem::create_hard_link(path("real"), path("hard"));
    table.openFile(text("I"), 1, text(path("real")));
    // The two paths differ, so comparing paths cannot find this clash. The files themselves have
    // to be recognized as one.
    EXPECT_EQ(testing::failureOf([&] { table.openFile(text("O"), 2, text(path("hard"))); }), failure::fileAlreadyOpen);
    EXPECT_FALSE(table.isOpen(2));
    // The failure differs from the hard link's because the link itself is refused, whether or not
    // its target is open.
    EXPECT_EQ(testing::failureOf([&] { table.openFile(text("O"), 2, text(path("symbolic"))); }),
              failure::pathFileAccessError);
    EXPECT_FALSE(table.isOpen(2));
    table.openFile(text("I"), 2, text(path("hard")));
    EXPECT_EQ(table.openCount(), 2u) << "reading one file twice is allowed";
    table.closeFiles({});
    // The refused output openings must not have emptied or changed the file.
    EXPECT_EQ(contents("real"), "kept\r\n");

    // The same clash is tried again with an output channel as the first one, since the rule does
    // not depend on the mode of the channel already open.
    table.openFile(text("O"), 1, text(path("real")));
    EXPECT_EQ(testing::failureOf([&] { table.openFile(text("O"), 2, text(path("hard"))); }),
              failure::fileAlreadyOpen);
}

// The run works in its current directory, whatever it is called meanwhile: a command may rename
// it, or remove it.
class WorkingDirectoryTest : public PosixFileTableTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(path("run"));
        std::filesystem::current_path(path("run"));
    }
    void TearDown() override
    {
        // The channels are closed first, while the test's directory is still current. The current
        // directory belongs to the whole process, so it must be put back for the tests that
        // follow.
        PosixFileTableTest::TearDown();
        std::filesystem::current_path(before);
    }
    // Initialized when the test object is built, which is before SetUp changes the directory.
    const std::filesystem::path before = std::filesystem::current_path();
};

TEST_F(WorkingDirectoryTest, ARenamedDirectoryKeepsGettingTheFiles)
{
    table.openFile(text("O"), 2, text("topscan.out"));
    std::filesystem::rename(path("run"), path("renamed"));
    // The path built from the old directory name no longer exists. The opening succeeds only
    // because the file is reached through the current directory itself.
    table.openFile(text("R"), 3, text("topscan.sng"));
    EXPECT_EQ(table.fileLength(3), 0);
    writeLine(table, 2, text("line"));
    table.closeFiles({});
    EXPECT_EQ(contents("renamed/topscan.out"), "line\r\n");
    EXPECT_TRUE(std::filesystem::exists(path("renamed/topscan.sng")));
    EXPECT_FALSE(std::filesystem::exists(path("run")));
}

TEST_F(WorkingDirectoryTest, InARemovedDirectoryEveryNameIsAMissingPath)
{
    table.openFile(text("O"), 2, text("topscan.out"));
    // Only an empty directory can be removed this way, so the file goes first although its channel
    // is still open.
    std::filesystem::remove(path("run/topscan.out"));
    std::filesystem::remove(path("run"));
    for (const char* mode : {"I", "O", "R"})
        EXPECT_EQ(testing::failureOf([&] { table.openFile(text(mode), 3, text("topscan.sng")); }), failure::pathNotFound)
            << mode;
    // A relative name must not end up in the root directory when the current one has no path any
    // more.
    EXPECT_FALSE(std::filesystem::exists("/topscan.sng"));
}

TEST_F(PosixFileTableTest, FillingTheDiskFreesTheNumber)
{
    testing::SmallFileSystem disk(8192);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    table.openFile(text("O"), 1, text(disk.directory() + "/full"));
    const Text line(std::string(100, 'f'));
    const FailureCode failed = testing::failureOf([&] {
        // A line takes 102 bytes with its end, so 1000 lines come to 102,000 bytes against a disk
        // of 8192. The failure must come inside the loop.
        for (int i = 0; i < 1000; ++i)
            writeLine(table, 1, line);
    });
    EXPECT_EQ(failed, failure::diskFull);
    // The failed write closes the channel itself, with no call to closeFiles.
    EXPECT_FALSE(table.isOpen(1));
    EXPECT_GT(std::filesystem::file_size(disk.directory() + "/full"), 0u) << "what was stored stays";
}

TEST_F(PosixFileTableTest, AFullCharacterDeviceIsADeviceError)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    table.openFile(text("O"), 1, text("/dev/full"));
    // The short line stays in the buffer, so this call succeeds and the error appears only when
    // closing writes it out.
    writeLine(table, 1, text("x"));
    // A full device gives a different failure from a full disk, and the number is freed even
    // though closing failed.
    EXPECT_EQ(testing::failureOf([&] { table.closeFiles({1}); }), failure::deviceInputOutputError);
    EXPECT_FALSE(table.isOpen(1));
}

}  // namespace
}  // namespace topscan
