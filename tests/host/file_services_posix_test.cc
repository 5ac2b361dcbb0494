/*
 * Runs PosixFileServices against the real kernel and checks that each answer carries the value,
 * refusal code or device failure DOS would give. The fixture supplies a scratch directory and a
 * services object. A test prepares files with the standard library, makes its calls through the
 * services, then looks at the disk again by a separate route. Several tests change state of the
 * whole process, such as the working directory or a resource limit, and put it back, because later
 * tests may run in the same process. Where the machine cannot supply a condition, such as a small
 * mount or a read-only file system, the test is skipped.
 */
#include "host/file_services-posix.h"

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/small_file_system.h"
#include "support/temporary_directory.h"

namespace topscan::host {
namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own scratch
// directory and a services object that has seen no calls.
class PosixFileServicesTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return directory + "/" + name; }
    // Replaces whatever the file held. The stream is a temporary that closes at the end of the
    // statement, so the bytes are in the file before the next line opens it.
    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string contents(const std::string& name) const { return testing::readFile(path(name)); }
    // Uses EXPECT because ASSERT cannot return from a function that yields a value. After a failed
    // opening the test therefore still goes on to value().
    int opened(const std::string& fullPath, Access access)
    {
        const auto answer = files.open(fullPath, access);
        EXPECT_TRUE(answer.done()) << fullPath;
        return answer.value();
    }

    testing::TemporaryDirectory scratch;
    PosixFileServices files;
    // Initialised from scratch, so it must stay declared below it: members are built in the order
    // of their declaration.
    const std::string directory = scratch.path().string();
};

TEST_F(PosixFileServicesTest, CreateWriteCutSeekAndReadBack)
{
    // The result of an opening that may create is wrapped: the handle or refusal sits in its
    // answer member.
    const HandleAnswer created = files.openCreatingMissing(path("f"), Access::readWrite).answer;
    ASSERT_TRUE(created.done());
    const int handle = created.value();
    EXPECT_EQ(files.write(handle, "hello world", 11).value(), 11u);
    EXPECT_EQ(files.seek(handle, 5, SeekOrigin::start).value(), 5);
    // The position is 5, so of the 11 bytes "hello" remains. The next seek to the end proves it by
    // giving 5, and two back from there is 3.
    EXPECT_TRUE(files.cutAtCurrentPosition(handle).done()) << "cut here";
    EXPECT_EQ(files.seek(handle, 0, SeekOrigin::end).value(), 5);
    EXPECT_EQ(files.seek(handle, -2, SeekOrigin::current).value(), 3);
    char buffer[512];
    // Asks for far more than is left. From position 3 of 5 only "lo" comes back, as a short read
    // that is still done; the read after it gives 0, which is how the end of the file shows.
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer).value(), 2u);
    EXPECT_EQ(std::string(buffer, 2), "lo");
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer).value(), 0u);
    EXPECT_TRUE(files.close(handle).done());
    EXPECT_EQ(contents("f"), "hello");
    EXPECT_TRUE(files.remove(path("f")).done());
    EXPECT_FALSE(std::filesystem::exists(path("f")));
}

// A cut behind the bytes just written takes the old contents away; a file that was empty when
// opened and has only been written has none.
TEST_F(PosixFileServicesTest, ACutBehindNewBytesTakesAwayTheOldOnes)
{
    // The old file has 12 bytes and the write covers 3, so the cut must really shorten it; without
    // the cut "new contents" would remain.
    writeFile("old", "old contents");
    const int existing = opened(path("old"), Access::writeOnly);
    EXPECT_EQ(files.write(existing, "new", 3).value(), 3u);
    EXPECT_TRUE(files.cutAtCurrentPosition(existing).done());
    EXPECT_EQ(contents("old"), "new");
    // The cut leaves the position at 3, so these two bytes go behind "new" and make "newer".
    EXPECT_EQ(files.write(existing, "er", 2).value(), 2u);
    EXPECT_TRUE(files.cutAtCurrentPosition(existing).done()) << "a second cut, further on";
    files.close(existing);
    EXPECT_EQ(contents("old"), "newer");

    // The opposite case: 6 bytes are written over 2, so the position is already at the end and the
    // cut has nothing to remove.
    writeFile("short", "ab");
    const int longer = opened(path("short"), Access::writeOnly);
    EXPECT_EQ(files.write(longer, "abcdef", 6).value(), 6u);
    EXPECT_TRUE(files.cutAtCurrentPosition(longer).done()) << "nothing stood behind";
    files.close(longer);
    EXPECT_EQ(contents("short"), "abcdef");

    // Starts with an empty file, where a cut straight after writing changes nothing. After the
    // seek back to 2 the file holds "abcdef" with bytes behind the position, so that cut must be
    // carried out and leaves "ab".
    const int created = files.openCreatingMissing(path("new"), Access::readWrite).answer.value();
    EXPECT_EQ(files.write(created, "abc", 3).value(), 3u);
    EXPECT_TRUE(files.cutAtCurrentPosition(created).done());
    EXPECT_EQ(files.write(created, "def", 3).value(), 3u);
    EXPECT_EQ(files.seek(created, 2, SeekOrigin::start).value(), 2);
    EXPECT_TRUE(files.cutAtCurrentPosition(created).done());
    files.close(created);
    EXPECT_EQ(contents("new"), "ab");
}

// The length of a file just opened is answered without the system; whatever the handle does next
// goes on from the end all the same.
TEST_F(PosixFileServicesTest, AfterTheLengthOfAFileJustOpenedTheHandleStandsAtItsEnd)
{
    // Each row is one step taken right after the seek to the end, with the text that step must
    // read and what the file must hold once closed.
    const struct {
        const char* title;
        std::function<std::string(PosixFileServices&, int)> next;  // what it read, if anything
        std::string read;
        std::string contents;
    } cases[] = {
        {"read", [](PosixFileServices& services, int handle) {
             char buffer[16];
             // The count read becomes the length of the string, so a read at the end gives an
             // empty one. A handle still standing at 0 would return the whole text.
             return std::string(buffer, services.read(handle, buffer, sizeof buffer).value());
         }, "", "hello world"},
        {"write", [](PosixFileServices& services, int handle) {
             // At position 0 this would overwrite the "h" instead of adding to the end.
             services.write(handle, "!", 1);
             return std::string();
         }, "", "hello world!"},
        {"cut", [](PosixFileServices& services, int handle) {
             // A cut at 11 removes nothing; a cut at a position left at 0 would empty the file.
             services.cutAtCurrentPosition(handle);
             return std::string();
         }, "", "hello world"},
        {"back from here, then read", [](PosixFileServices& services, int handle) {
             char buffer[16];
             // Relative to the end: 11 - 5 = 6, where "world" begins.
             EXPECT_EQ(services.seek(handle, -5, SeekOrigin::current).value(), 6);
             return std::string(buffer, services.read(handle, buffer, sizeof buffer).value());
         }, "world", "hello world"},
        {"to a place from the start, then read", [](PosixFileServices& services, int handle) {
             char buffer[16];
             EXPECT_EQ(services.seek(handle, 2, SeekOrigin::start).value(), 2);
             return std::string(buffer, services.read(handle, buffer, sizeof buffer).value());
         }, "llo world", "hello world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Written anew for each row, because the row that writes leaves 12 bytes and the length
        // expected below is 11.
        writeFile("f", "hello world");
        const int handle = opened(path("f"), Access::readWrite);
        // Must be the first call on the new handle, since the case under test is a length asked
        // for before anything else has happened to it.
        EXPECT_EQ(files.seek(handle, 0, SeekOrigin::end).value(), 11);
        EXPECT_EQ(c.next(files, handle), c.read);
        files.close(handle);
        EXPECT_EQ(contents("f"), c.contents);
    }
}

// The answer is about what the path leads to, so links are followed here, unlike in open(). A
// missing name and a device both give a plain false.
TEST_F(PosixFileServicesTest, TellsWhetherAPathNamesADirectory)
{
    writeFile("file", "x");
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_directory_symlink(path("sub"), path("link-to-sub"));
    std::filesystem::create_symlink(path("file"), path("link-to-file"));
    EXPECT_TRUE(files.isDirectory(path("sub")));
    EXPECT_TRUE(files.isDirectory(path("link-to-sub"))) << "a copy would find a directory there too";
    EXPECT_TRUE(files.isDirectory(directory + "/sub/"));
    EXPECT_FALSE(files.isDirectory(path("file")));
    EXPECT_FALSE(files.isDirectory(path("link-to-file")));
    EXPECT_FALSE(files.isDirectory(path("missing")));
    EXPECT_FALSE(files.isDirectory("/dev/null"));
}

// Making a missing file takes one call; an existing file is opened as it is.
TEST_F(PosixFileServicesTest, AnOpeningThatCreatesMakesAMissingFileAndKeepsAnExistingOne)
{
    writeFile("f", "old contents");
    // Opening for writing alone must not empty the file: the old contents are checked after a
    // close with no write between.
    const OpeningAnswer existing = files.openCreatingMissing(path("f"), Access::writeOnly);
    ASSERT_TRUE(existing.answer.done());
    files.close(existing.answer.value());
    EXPECT_EQ(contents("f"), "old contents");
    const OpeningAnswer missing = files.openCreatingMissing(path("g"), Access::readWrite);
    ASSERT_TRUE(missing.answer.done());
    files.close(missing.answer.value());
    EXPECT_TRUE(std::filesystem::is_regular_file(path("g")));
    EXPECT_EQ(contents("g"), "");
}

// Covers both ways to get a handle, since each has to ask for close-on-exec itself. Without the
// flag a command started later would keep the file open.
TEST_F(PosixFileServicesTest, HandlesAreNotInheritedByProgramsStartedLater)
{
    writeFile("f", "x");
    const int forReading = opened(path("f"), Access::readOnly);
    const int created = files.openCreatingMissing(path("g"), Access::readWrite).answer.value();
    for (const int handle : {forReading, created}) {
        EXPECT_NE(::fcntl(handle, F_GETFD) & FD_CLOEXEC, 0);
        files.close(handle);
    }
}

TEST_F(PosixFileServicesTest, AccessIsTheOneAskedFor)
{
    writeFile("f", "abc");
    char byte;
    const int writeOnly = opened(path("f"), Access::writeOnly);
    // The system's error for a read on a handle opened only for writing has no DOS refusal to
    // match, so it comes out as a device failure.
    EXPECT_EQ(files.read(writeOnly, &byte, 1).outcome, SystemAnswer::Outcome::deviceFailure)
        << "EBADF is no refusal DOS knows";
    files.close(writeOnly);
    const int readOnly = opened(path("f"), Access::readOnly);
    // Only the lack of success is checked here, not which kind of failure it was.
    EXPECT_FALSE(files.write(readOnly, "x", 1).done());
    files.close(readOnly);
    EXPECT_EQ(contents("f"), "abc");
}

TEST_F(PosixFileServicesTest, RefusalsOfOpeningAndCreating)
{
    writeFile("plain", "x");
    std::filesystem::create_directory(path("sub"));
    struct Case {
        std::string path;
        std::uint16_t code;
    };
    // The first two rows look alike to the system, which says ENOENT for both; the services must
    // tell a missing file from a missing directory. Opening a directory for reading would succeed
    // on Linux, so that refusal has to come from the services. The last name is one byte longer
    // than a single name may be.
    const Case cases[] = {
        {path("missing"), refusal::fileNotFound},
        {path("nodir/missing"), refusal::pathNotFound},
        {path("plain/below"), refusal::pathNotFound},
        {path("sub"), refusal::accessDenied},
        {path(std::string(NAME_MAX + 1, 'n')), refusal::nameTooLong},
    };
    for (const Case& c : cases) {
        // The scratch directory is dropped from the trace, leaving the part that differs between
        // rows.
        SCOPED_TRACE(c.path.substr(directory.size()));
        const auto answer = files.open(c.path, Access::readOnly);
        EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
        EXPECT_EQ(answer.code, c.code);
        // An ordinary refusal must stay distinct from the one for a file in use, which can share
        // its code and differs in the extended error.
        EXPECT_NE(answer.extendedError, extended_error::sharingViolation);
    }
    // Creating cannot give fileNotFound for a missing name, so the rows left are a missing parent
    // directory and a name already taken by a directory.
    for (const Case& c : {Case{path("nodir/new"), refusal::pathNotFound}, Case{path("sub"), refusal::accessDenied}}) {
        const HandleAnswer answer = files.openCreatingMissing(c.path, Access::readWrite).answer;
        EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
        EXPECT_EQ(answer.code, c.code);
    }
}

TEST_F(PosixFileServicesTest, WritingToARunningProgramIsASharingViolation)
{
    // The program's file itself: /proc/self/exe is a link, which is never followed.
    const auto answer = files.open(std::filesystem::read_symlink("/proc/self/exe"), Access::writeOnly);
    if (answer.done()) {
        files.close(answer.value());
        GTEST_SKIP() << "this kernel lets a running program's file be opened for writing";
    }
    // The code is the same as for a directory; the extended error alone tells that the file is in
    // use.
    EXPECT_EQ(answer.code, refusal::accessDenied);
    EXPECT_EQ(answer.extendedError, extended_error::sharingViolation);
}

TEST_F(PosixFileServicesTest, RunningOutOfHandlesIsNoFreeHandle)
{
    // The limit holds for the whole process, so the old value is kept to be put back.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    writeFile("f", "x");
    std::vector<int> handles;
    rlimit low = saved;
    // Only the soft limit is lowered. With the hard limit untouched, an unprivileged process may
    // raise the soft one again.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    HandleAnswer answer = files.open(path("f"), Access::readOnly);
    // A hundred tries are more than 64 handles allow, so the limit is met on the way; the bound
    // ends the loop should the limit have no effect.
    for (int i = 0; i < 100 && answer.done(); ++i) {
        handles.push_back(answer.value());
        answer = files.open(path("f"), Access::readOnly);
    }
    // Handles are released and the limit restored before the expectations.
    for (const int handle : handles)
        files.close(handle);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(answer.code, refusal::noFreeHandle);
}

TEST_F(PosixFileServicesTest, AFullDeviceIsAShortWrite)
{
    // Every write to this device fails with ENOSPC, so it stands in for a full disk without one
    // having to be filled.
    const auto answer = files.open("/dev/full", Access::writeOnly);
    if (!answer.done())
        GTEST_SKIP() << "no /dev/full here";
    const int handle = answer.value();
    EXPECT_TRUE(files.cutAtCurrentPosition(handle).done()) << "a device has nothing to cut";
    // A full disk is no refusal: the call is done and its count, 0 of 3, carries the news.
    const auto written = files.write(handle, "abc", 3);
    EXPECT_TRUE(written.done());
    EXPECT_EQ(written.value(), 0u);
    files.close(handle);
}

TEST_F(PosixFileServicesTest, AReadOnlyFileSystemIsAWriteProtectedDevice)
{
    // Look for a mount that is read-only here; containers usually have some (/sys, /proc parts).
    std::ifstream mounts("/proc/self/mounts");
    // Only the first four fields of a mount line are read; the rest of the line is skipped before
    // the next turn.
    std::string device, mountPoint, type, options;
    std::string target;
    while (mounts >> device >> mountPoint >> type >> options) {
        mounts.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        // rfind at position 0 tests for a prefix, so "ro" counts only as the first option. An
        // option such as "errors=remount-ro" does not match.
        if ((options.rfind("ro,", 0) == 0 || options == "ro") && type != "proc" && type != "sysfs") {
            target = mountPoint + "/topscan-probe";
            break;
        }
    }
    if (target.empty())
        GTEST_SKIP() << "no read-only file system is mounted";
    const HandleAnswer answer = files.openCreatingMissing(target, Access::readWrite).answer;
    // If the mount accepts the file after all, the probe is closed and removed so that nothing is
    // left behind.
    if (answer.done()) {
        files.close(answer.value());
        files.remove(target);
        GTEST_SKIP() << "the read-only mount took a new file";
    }
    // A read-only file system counts as a device failure, as a write-protected disk would, and not
    // as a refusal.
    EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::deviceFailure) << target;
    EXPECT_EQ(answer.code, critical_error::writeProtected);
}

TEST_F(PosixFileServicesTest, DeviceInformationMarksCharacterDevices)
{
    writeFile("f", "x");
    const int file = opened(path("f"), Access::readOnly);
    const int null = opened("/dev/null", Access::readWrite);
    // For an ordinary file no bit at all may be set, while the device is checked for its one bit
    // only and may carry others.
    EXPECT_EQ(files.deviceInformation(file).value().bits, 0);
    EXPECT_EQ(files.deviceInformation(null).value().bits & device_information::isCharacterDevice,
              device_information::isCharacterDevice);
    // Writing nothing succeeds even with a null buffer.
    EXPECT_TRUE(files.write(null, nullptr, 0).done());
    files.close(file);
    files.close(null);
}

// The pipe comes straight from the system, which works because a handle is a plain file
// descriptor. A pipe has no position, so even asking for the current one, a move by 0, is refused.
TEST_F(PosixFileServicesTest, PositioningAPipeIsRefused)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const auto answer = files.seek(pipeEnds[0], 0, SeekOrigin::current);
    EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(PosixFileServicesTest, CurrentDirectoryIsTheProcessWorkingDirectory)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    const std::string reported = files.currentDirectory();
    // Restored before the expectation, so the process is back in its place whatever the result.
    std::filesystem::current_path(before);
    // The system reports the working directory with links resolved, so the scratch path is
    // resolved too before comparing.
    EXPECT_EQ(reported, std::filesystem::canonical(directory).string());
}

// A file of the current directory is named without the directory, however the name reached
// it, so that its name stays right when the directory is renamed under the program.
TEST_F(PosixFileServicesTest, FilesOfTheCurrentDirectoryAreNamedWithoutItAndStayReachable)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directory(path("run"));
    std::filesystem::create_directory(path("run/sub"));
    std::filesystem::current_path(path("run"));
    const std::string current = std::filesystem::canonical(path("run")).string();
    struct Case {
        std::string name;
        std::string fullPath;
    };
    // The first five rows all reach the same file in the current directory and give the bare name.
    // A file below or above that directory gets its full path.
    const Case cases[] = {
        {"topscan.out", "topscan.out"},
        {"./topscan.out", "topscan.out"},
        {current + "/topscan.out", "topscan.out"},
        {"sub/../topscan.out", "topscan.out"},
        {"../run/topscan.out", "topscan.out"},
        {"sub/topscan.out", current + "/sub/topscan.out"},
        {"../topscan.out", std::filesystem::path(current).parent_path().string() + "/topscan.out"},
    };
    for (const Case& c : cases) {
        const FullPath full = files.fullPath(c.name);
        EXPECT_EQ(full.problem, FullPath::Problem::none) << c.name;
        EXPECT_EQ(full.path, c.fullPath) << c.name;
    }
    EXPECT_EQ(files.fullPath("top;scan.out").problem, FullPath::Problem::badName);

    // Taken before the rename. Had it been a full path, it would still point into "run", which is
    // gone by the time the file is created.
    const std::string name = files.fullPath("topscan.out").path;
    std::filesystem::rename(path("run"), path("renamed"));
    const HandleAnswer created = files.openCreatingMissing(name, Access::writeOnly).answer;
    // Done before the ASSERT, which would otherwise leave the test with the process still in the
    // scratch directory.
    std::filesystem::current_path(before);
    ASSERT_TRUE(created.done());
    files.close(created.value());
    EXPECT_TRUE(std::filesystem::exists(path("renamed/topscan.out")));
}

// A command may remove the directory the program runs in. Names in it must then lead nowhere,
// as relative names do for the system, rather than into the root or another directory.
TEST_F(PosixFileServicesTest, NamesInARemovedCurrentDirectoryHaveNoPath)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string removed = path("removed");
    std::filesystem::create_directory(removed);
    std::filesystem::current_path(removed);
    // Linux lets an empty directory be removed while a process stands in it. The process stays
    // there, but the directory has no path any more.
    std::filesystem::remove(removed);
    // The text itself is not checked. It serves below as the start of a path, and such a path must
    // lead nowhere.
    const std::string reported = files.currentDirectory();
    // The program's own names, as it passes them while still in the removed directory.
    const std::string ownName = files.fullPath("topscan.sng").path;
    // Answers are gathered while in the removed directory and judged only after leaving it, since
    // its name has to be tried from inside.
    std::vector<SystemAnswer> ownAnswers;
    for (const Access access : {Access::readOnly, Access::writeOnly, Access::readWrite})
        ownAnswers.push_back(files.open(ownName, access));
    ownAnswers.push_back(files.openCreatingMissing(ownName, Access::readWrite).answer);
    std::filesystem::current_path(before);

    for (const Access access : {Access::readOnly, Access::writeOnly, Access::readWrite}) {
        // The same must hold from a directory that exists: the reported name may not turn into the
        // root or the directory the process is in now. The refusal is pathNotFound because the
        // directory is missing, not just the file.
        const auto opened = files.open(reported + "/topscan.sng", access);
        EXPECT_EQ(opened.outcome, SystemAnswer::Outcome::refused);
        EXPECT_EQ(opened.code, refusal::pathNotFound);
    }
    const HandleAnswer created = files.openCreatingMissing(reported + "/topscan.sng", Access::readWrite).answer;
    EXPECT_EQ(created.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(created.code, refusal::pathNotFound);
    for (const SystemAnswer& answer : ownAnswers) {
        EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
        EXPECT_EQ(answer.code, refusal::pathNotFound);
    }
}

}  // namespace
}  // namespace topscan::host

namespace topscan::host {
namespace {

TEST(PosixFileServicesDiskFull, AWriteThatFillsTheDiskReportsWhatItStored)
{
    // The disk has 8192 bytes and the write asks for 10000, so it cannot fit whole. How much does
    // fit depends on the file system's own needs, hence the range instead of an exact count.
    testing::SmallFileSystem disk(8192);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    PosixFileServices files;
    const HandleAnswer created = files.openCreatingMissing(disk.directory() + "/f", Access::readWrite).answer;
    ASSERT_TRUE(created.done());
    const int handle = created.value();
    const std::string bytes(10000, 'b');
    const auto written = files.write(handle, bytes.data(), bytes.size());
    ASSERT_TRUE(written.done());
    EXPECT_GT(written.value(), 0u);
    EXPECT_LT(written.value(), 10000u);
    files.close(handle);
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(disk.directory() + "/f")), static_cast<std::int64_t>(written.value()))
        << "the bytes stored stay on disk";
}

}  // namespace
}  // namespace topscan::host

namespace topscan::host {
namespace {

// The program's own files are the names it opens in the current directory; whatever else is
// found at such a name is taken away, never opened through or waited for.
class OwnNameTest : public PosixFileServicesTest {
protected:
    // Makes the scratch directory the current one, which turns the names in it into the program's
    // own. The victim lies one directory deeper and is what a link followed by mistake would
    // reach.
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        std::filesystem::create_directory(path("elsewhere"));
        writeFile("elsewhere/victim", "victim's bytes");
    }
    // GoogleTest calls this even after a failed ASSERT, and before the fixture's members are
    // destroyed, so the process has left the scratch directory by the time it is removed.
    void TearDown() override { std::filesystem::current_path(previous); }

    enum class Planted { linkToAFile, danglingLink, linkToADirectory, fifo, characterDevice };
    // Returns false only when the FIFO or device node could not be made; a link that cannot be
    // made throws instead.
    bool plant(Planted planted, const std::string& name)
    {
        switch (planted) {
        case Planted::linkToAFile:
            std::filesystem::create_symlink(path("elsewhere/victim"), path(name));
            return true;
        case Planted::danglingLink:
            std::filesystem::create_symlink(path("elsewhere/missing"), path(name));
            return true;
        case Planted::linkToADirectory:
            std::filesystem::create_directory_symlink(path("elsewhere"), path(name));
            return true;
        case Planted::fifo:
            return ::mkfifo(path(name).c_str(), 0644) == 0;
        case Planted::characterDevice:
            // The null device's numbers; only root may make device nodes.
            return ::mknod(path(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        }
        return false;
    }

    std::filesystem::path previous;
};

TEST_F(OwnNameTest, ALinkFifoOrDeviceAtTheNameIsTakenAwayAndNeverOpened)
{
    struct Case {
        const char* title;
        Planted planted;
    };
    const Case cases[] = {{"link to a file", Planted::linkToAFile}, {"dangling link", Planted::danglingLink},
                          {"link to a directory", Planted::linkToADirectory}, {"FIFO", Planted::fifo},
                          {"character device", Planted::characterDevice}};
    for (const Case& c : cases) {
        // The thing is planted again for each access, because the opening before it took it away.
        // A FIFO really opened for reading would wait for a writer, so a mistake there shows as a
        // hang.
        for (const Access access : {Access::readOnly, Access::writeOnly, Access::readWrite}) {
            SCOPED_TRACE(std::string(c.title) + ", access " + std::to_string(static_cast<int>(access)));
            if (!plant(c.planted, "topscan.out")) {
                // Only root may make a device node; everything else must be plantable.
                EXPECT_EQ(c.planted, Planted::characterDevice) << "could not plant it";
                // Leaves only the loop over accesses; the part on creating below tries to plant
                // again and moves on to the next kind.
                break;
            }
            // The path is given in full, yet it names a file of the current directory and so must
            // be treated like the bare name.
            const auto opened = files.open(path("topscan.out"), access);
            EXPECT_EQ(opened.outcome, SystemAnswer::Outcome::refused);
            EXPECT_EQ(opened.code, refusal::fileNotFound) << "the name now names nothing";
            // Looks at the name itself. Following it would report a dangling link as absent
            // although the link was still there.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path("topscan.out"))));
            EXPECT_EQ(contents("elsewhere/victim"), "victim's bytes");
            EXPECT_TRUE(std::filesystem::is_directory(path("elsewhere")));
        }
        SCOPED_TRACE(std::string(c.title) + ", created");
        if (!plant(c.planted, "topscan.out"))
            continue;
        // Here the planted thing is removed and an ordinary file made in its place within one
        // call. Writing to it must not reach the victim.
        const HandleAnswer created = files.openCreatingMissing(path("topscan.out"), Access::readWrite).answer;
        ASSERT_TRUE(created.done());
        EXPECT_EQ(files.write(created.value(), "new", 3).value(), 3u);
        files.close(created.value());
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path("topscan.out"))));
        EXPECT_EQ(contents("topscan.out"), "new");
        EXPECT_EQ(contents("elsewhere/victim"), "victim's bytes");
        // Clears the name for the next kind, which could not be planted over an existing file.
        std::filesystem::remove(path("topscan.out"));
    }
}

// Removal stops at directories, even an empty one like this, for opening as well as for creating.
TEST_F(OwnNameTest, ADirectoryAtTheNameIsRefusedAndStays)
{
    std::filesystem::create_directory(path("topscan.out"));
    for (const Access access : {Access::readOnly, Access::writeOnly}) {
        const auto opened = files.open(path("topscan.out"), access);
        EXPECT_EQ(opened.outcome, SystemAnswer::Outcome::refused);
        EXPECT_EQ(opened.code, refusal::accessDenied);
    }
    EXPECT_EQ(files.openCreatingMissing(path("topscan.out"), Access::readWrite).answer.code, refusal::accessDenied);
    EXPECT_TRUE(std::filesystem::is_directory(path("topscan.out")));
}

TEST_F(OwnNameTest, ALinkOutsideTheCurrentDirectoryIsNeitherFollowedNorRemoved)
{
    // The link sits in a subdirectory, so it is not one of the program's own names and removing it
    // is not allowed.
    std::filesystem::create_symlink(path("elsewhere/victim"), path("elsewhere/link"));
    const auto opened = files.open(path("elsewhere/link"), Access::writeOnly);
    EXPECT_EQ(opened.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(opened.code, refusal::accessDenied);
    // ELOOP is the system's answer when told not to follow a link that ends the path, which shows
    // the link was met and not passed through.
    EXPECT_EQ(opened.origin.code, ELOOP);
    EXPECT_TRUE(std::filesystem::is_symlink(path("elsewhere/link")));
    EXPECT_EQ(contents("elsewhere/victim"), "victim's bytes");
}

TEST_F(PosixFileServicesTest, TheCurrentDirectoryIsLockedAgainstAnotherRun)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    {
        // The inner block sets how long the lock lives: both objects are destroyed at its end, and
        // only then is the lock asked for again.
        PosixFileServices first;
        EXPECT_TRUE(first.lockCurrentDirectory().done());
        EXPECT_TRUE(first.lockCurrentDirectory().done()) << "asking again keeps the lock";
        // A second object in the same process is enough to stand for another run, because a lock
        // taken with flock belongs to the open file and not to the process.
        PosixFileServices second;
        const SystemAnswer refused = second.lockCurrentDirectory();
        EXPECT_EQ(refused.outcome, SystemAnswer::Outcome::refused);
        EXPECT_EQ(refused.code, refusal::accessDenied);
        EXPECT_EQ(refused.extendedError, extended_error::lockViolation);
        EXPECT_EQ(refused.origin.call, "flock");
        EXPECT_EQ(refused.origin.code, EWOULDBLOCK);
        // No new file appears for the lock, and a command started meanwhile does not inherit it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 0);
        // Counts the process's descriptors that lead to the directory, as listed by /proc.
        int held = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            // With an error code a descriptor that cannot be read as a link is passed over instead
            // of throwing.
            std::error_code ignored;
            if (std::filesystem::read_symlink(entry.path(), ignored) == std::filesystem::path(directory)) {
                ++held;
                EXPECT_NE(::fcntl(std::stoi(entry.path().filename()), F_GETFD) & FD_CLOEXEC, 0);
            }
        }
        // Without at least one match the loop would have checked nothing and the test would pass
        // without proof.
        EXPECT_GE(held, 1);
    }
    PosixFileServices later;
    EXPECT_TRUE(later.lockCurrentDirectory().done()) << "the lock ends with the run that held it";
    std::filesystem::current_path(previous);
}

// A file-size limit (ulimit -f) with SIGXFSZ ignored, as the program runs: a write that reaches
// the limit stores what fits and says so, once, without trying the rest again; the next one
// stores nothing.
TEST_F(PosixFileServicesTest, AtTheFileSizeLimitAWriteIsShortAndNotRepeated)
{
    // A child process takes the limit, since a lowered hard limit cannot be raised again without
    // privilege and would hamper the tests that follow.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process at the limit. Ignored, it lets the write return
        // an error that the services can turn into a count.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        PosixFileServices inChild;
        const HandleAnswer created = inChild.openCreatingMissing(path("limited"), Access::readWrite).answer;
        const std::string bytes(512, 'b');
        // Of 512 bytes the first 100 fit, so this gives 100; the next write starts at the limit
        // and gives 0. Both count as done.
        const auto first = inChild.write(created.value(), bytes.data(), bytes.size());
        const auto second = inChild.write(created.value(), bytes.data(), bytes.size());
        // The child then leaves through _exit, which runs no destructors, so the scratch directory
        // it shares with the parent is not removed early. Its exit status is the only report the
        // parent gets.
        inChild.close(created.value());
        ::_exit(first.done() && first.value() == 100 && second.done() && second.value() == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by a signal is told apart from a wrong count, as it would mean the limit's signal was
    // not ignored.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: not 100 bytes, then none";
    // Checked from the parent too, so the size on disk backs up the counts the child was given.
    EXPECT_EQ(std::filesystem::file_size(path("limited")), 100u);
}

}  // namespace
}  // namespace topscan::host
