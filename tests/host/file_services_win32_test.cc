// The Windows file services on real files in a fresh directory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/file_services-win32.h"
#include "report/system_refusals.h"
#include "support/windows_scratch_directory.h"

namespace topscan::host {
namespace {

using testing::ScratchDirectory;

// A fixture object is built anew for each test, so a test starts with an empty scratch directory
// and with no handle opened yet. Members are destroyed in reverse order of declaration: `files`
// ends before the `dir` it worked in.
class Win32FileServicesTest : public ::testing::Test {
protected:
    // The full path of `name` in the scratch directory.
    std::string pathOf(std::string_view name) const { return dir.oemPath() + "\\" + std::string(name); }

    // The check is EXPECT because ASSERT returns without a value and cannot stand in a function
    // that returns int. A refusal is therefore recorded with its code, and `value()` is still
    // asked for.
    int opened(const HandleAnswer& answer)
    {
        EXPECT_TRUE(answer.done()) << "refused with " << answer.code;
        return answer.value();
    }

    // The length is the position reached by seeking to the end, so the call moves the handle
    // there. A test that reads or writes afterwards has to seek back first.
    std::int64_t lengthOf(int handle)
    {
        return files.seek(handle, 0, SeekOrigin::end).value();
    }

    ScratchDirectory dir;
    Win32FileServices files;
};

// One opening that must fail. `path` is relative to the scratch directory. The two codes are kept
// apart because they need not agree: the sharing test below checks them against two different
// constants.
struct RefusedOpening {
    const char* name;
    const char* path;
    Access access;
    std::uint16_t code;
    std::uint16_t extendedError;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class Win32OpeningRefusalTest : public Win32FileServicesTest, public ::testing::WithParamInterface<RefusedOpening> {};

TEST_P(Win32OpeningRefusalTest, GivesDosCodes)
{
    // Only the two directory rows need "sub"; the other rows rely on nothing else being there.
    dir.makeDirectory("sub");
    const auto answer = files.open(pathOf(GetParam().path), GetParam().access);
    EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(answer.code, GetParam().code);
    EXPECT_EQ(answer.extendedError, GetParam().extendedError);
}

// The first two rows differ in what is missing: "missing.txt" lacks only the file and gives 2,
// while "nowhere\\a.txt" lacks the directory on the way and gives 3. A directory is refused with 5
// even when only reading is asked for.
INSTANTIATE_TEST_SUITE_P(
    Openings, Win32OpeningRefusalTest,
    ::testing::Values(RefusedOpening{"MissingFile", "missing.txt", Access::readOnly, 2, 2},
                      RefusedOpening{"MissingDirectory", "nowhere\\a.txt", Access::writeOnly, 3, 3},
                      RefusedOpening{"Directory", "sub", Access::readOnly, 5, 5},
                      RefusedOpening{"DirectoryForWriting", "sub", Access::readWrite, 5, 5}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(Win32FileServicesTest, HandlesStartAfterTheStandardDevicesAndAreUsedAgain)
{
    dir.write("a.txt", "a");
    const int first = opened(files.open(pathOf("a.txt"), Access::readOnly));
    // The same file is opened twice without closing, so each opening must get its own number.
    const int second = opened(files.open(pathOf("a.txt"), Access::readOnly));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    EXPECT_TRUE(files.close(first).done());
    // With 5 closed and 6 still open, the next opening must get 5 again and not go on to 7.
    EXPECT_EQ(opened(files.open(pathOf("a.txt"), Access::readOnly)), 5);
    // 42 was not given out by any opening here, so closing it must be refused.
    const SystemAnswer closedAgain = files.close(42);
    EXPECT_EQ(closedAgain.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(closedAgain.code, 6) << "invalid handle";
}

// An opening that creates makes a missing file empty and opens an existing one as it is.
TEST_F(Win32FileServicesTest, AnOpeningThatCreatesMakesAMissingFileAndKeepsAnExistingOne)
{
    // `step` tells which attempt the answer belongs to: for a missing file the opening after the
    // creation, for an existing one the first opening.
    const OpeningAnswer missing = files.openCreatingMissing(pathOf("b.txt"), Access::readWrite);
    EXPECT_EQ(missing.step, OpeningStep::openingAfterCreating);
    const int made = opened(missing.answer);
    EXPECT_EQ(lengthOf(made), 0);
    files.close(made);

    dir.write("a.txt", "old contents");
    const OpeningAnswer existing = files.openCreatingMissing(pathOf("a.txt"), Access::readWrite);
    EXPECT_EQ(existing.step, OpeningStep::opening);
    const int handle = opened(existing.answer);
    // "old contents" is 12 bytes, so the opening has not emptied the file.
    EXPECT_EQ(lengthOf(handle), 12);
    // lengthOf left the position at 12. Without this seek the three bytes would be appended
    // instead of replacing "old".
    files.seek(handle, 0, SeekOrigin::start);
    EXPECT_EQ(files.write(handle, "new", 3).value(), 3u);
    files.seek(handle, 0, SeekOrigin::start);
    char buffer[16] = {};
    // Asking for 16 bytes when 12 are left is no failure: the answer is the smaller count, and the
    // next read gives 0.
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer).value(), 12u);
    EXPECT_EQ(std::string(buffer, 12), "new contents");
    EXPECT_EQ(files.read(handle, buffer, sizeof buffer).value(), 0u) << "the end reads as no bytes";
    files.close(handle);
    EXPECT_EQ(dir.read("a.txt"), "new contents");
}

TEST_F(Win32FileServicesTest, AZeroByteWriteCutsAtThePositionAndPositionsAreReported)
{
    dir.write("a.txt", "0123456789");
    const int handle = opened(files.open(pathOf("a.txt"), Access::readWrite));
    // The position goes to 4, then 2 further to 6. The cut there keeps "012345", so the end is now
    // 6, and 2 before it is 4 again.
    EXPECT_EQ(files.seek(handle, 4, SeekOrigin::start).value(), 4);
    EXPECT_EQ(files.seek(handle, 2, SeekOrigin::current).value(), 6);
    EXPECT_TRUE(files.cutAtCurrentPosition(handle).done());
    EXPECT_EQ(lengthOf(handle), 6);
    EXPECT_EQ(files.seek(handle, -2, SeekOrigin::end).value(), 4);
    // One byte before the start is no position, and the seek is refused instead of stopping at 0.
    const auto before = files.seek(handle, -1, SeekOrigin::start);
    EXPECT_EQ(before.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(before.code, 131) << "negative seek";
    // Besides the code for the program, the answer keeps the Windows call that failed and that
    // call's own code. Here both codes are 131.
    EXPECT_EQ(before.origin.call, "SetFilePointerEx");
    EXPECT_EQ(before.origin.code, 131);
    files.close(handle);
    EXPECT_EQ(dir.read("a.txt"), "012345");
}

TEST_F(Win32FileServicesTest, AnOpeningRefusedForSharingIsFailure70)
{
    dir.write("held.txt", "x");
    // The share mode 0 denies every other opening while this handle is open, even one for reading.
    HANDLE holder = ::CreateFileW(dir.pathOf("held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    for (Access access : {Access::readOnly, Access::writeOnly, Access::readWrite}) {
        const auto answer = files.open(pathOf("held.txt"), access);
        EXPECT_EQ(answer.outcome, SystemAnswer::Outcome::refused);
        // The plain code speaks only of denied access; the extended error is what tells a sharing
        // conflict from other reasons.
        EXPECT_EQ(answer.code, refusal::accessDenied);
        EXPECT_EQ(answer.extendedError, extended_error::sharingViolation);
        EXPECT_EQ(accessDeniedFailure(answer, {7, 10}), failure::permissionDenied);
    }
    ::CloseHandle(holder);
    // The same opening succeeds once the holder is closed, so the refusals came from the sharing
    // and not from the file itself.
    EXPECT_TRUE(files.open(pathOf("held.txt"), Access::readOnly).done());
}

TEST_F(Win32FileServicesTest, TheProgramsOwnHandlesShareOneFileAndKnowIt)
{
    dir.write("a.txt", "abc");
    dir.write("b.txt", "abc");
    const int reading = opened(files.open(pathOf("a.txt"), Access::readOnly));
    // The file is still open for reading here. This opening for writing succeeds only if the
    // services' handles allow each other to share it.
    const int writing = opened(files.open(pathOf("a.txt"), Access::readWrite));
    // "b.txt" has the same three bytes as "a.txt", so a comparison of contents would wrongly call
    // them one file.
    const int other = opened(files.open(pathOf("b.txt"), Access::readOnly));
    EXPECT_TRUE(files.sameFile(reading, writing));
    EXPECT_FALSE(files.sameFile(reading, other));
    // A second name of the file is the same file; a copy of it with the same bytes is not.
    ASSERT_TRUE(::CreateHardLinkW(dir.pathOf("second.txt").c_str(), dir.pathOf("a.txt").c_str(), nullptr));
    // This handle was opened under another path, so a comparison of names would wrongly tell it
    // from `writing`.
    const int second = opened(files.open(pathOf("second.txt"), Access::readOnly));
    EXPECT_TRUE(files.sameFile(second, writing));
    EXPECT_FALSE(files.sameFile(second, other));
}

TEST_F(Win32FileServicesTest, RemovingAFileAndAMissingOne)
{
    dir.write("a.txt", "abc");
    EXPECT_TRUE(files.remove(pathOf("a.txt")).done());
    EXPECT_FALSE(dir.exists("a.txt"));
    // Removing the same path again must be refused, so a caller can tell a removal from finding
    // nothing there.
    const SystemAnswer missing = files.remove(pathOf("a.txt"));
    EXPECT_EQ(missing.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(missing.code, refusal::fileNotFound);
}

TEST_F(Win32FileServicesTest, TellsADirectoryFromAFileAndFromNothing)
{
    dir.makeDirectory("sub");
    dir.write("a.txt", "");
    EXPECT_TRUE(files.isDirectory(pathOf("sub")));
    EXPECT_FALSE(files.isDirectory(pathOf("a.txt")));
    // A missing name gives plain false, just as a file does, so false does not mean that the name
    // exists.
    EXPECT_FALSE(files.isDirectory(pathOf("missing")));
}

TEST_F(Win32FileServicesTest, TheNulDeviceIsACharacterDeviceWithoutPositions)
{
    // The name goes without pathOf, because Windows takes a bare "NUL" as the device whatever the
    // current directory is.
    const int handle = opened(files.open("NUL", Access::writeOnly));
    // The mask leaves the other information bits open; only the character device bit is tested.
    EXPECT_EQ(files.deviceInformation(handle).value().bits & device_information::isCharacterDevice,
              device_information::isCharacterDevice);
    EXPECT_EQ(files.seek(handle, 0, SeekOrigin::end).outcome, SystemAnswer::Outcome::refused);
    // Unlike the seek above, the cut is answered as done although the device has no position.
    EXPECT_TRUE(files.cutAtCurrentPosition(handle).done()) << "nothing to cut";
}

TEST_F(Win32FileServicesTest, APathBeyondTheOldLimitOfWindowsOpens)
{
    std::string path = dir.oemPath();
    std::vector<std::wstring> made;
    // Each round adds 41 characters, a backslash and 40 letters, until the path passes the 260 of
    // MAX_PATH. From a start of 60 characters that takes six rounds, to 306.
    while (path.size() < 300) {
        path += "\\" + std::string(40, 'd');
        // The "\\\\?\\" prefix lets the test's own calls go beyond the limit. Each directory is
        // put in front, so the list runs from the deepest up, the order in which removal finds
        // each one empty.
        made.insert(made.begin(), L"\\\\?\\" + testing::wideOem(path));
        ASSERT_TRUE(::CreateDirectoryW(made.front().c_str(), nullptr));
    }
    path += "\\topscan.out";
    // The services get `path` without the prefix, so getting past the limit is left to them.
    const int handle = opened(files.openCreatingMissing(path, Access::readWrite).answer);
    EXPECT_EQ(files.write(handle, "deep", 4).value(), 4u);
    EXPECT_TRUE(files.close(handle).done());
    const int again = opened(files.open(path, Access::readOnly));
    char buffer[8] = {};
    EXPECT_EQ(files.read(again, buffer, sizeof buffer).value(), 4u);
    files.close(again);
    // The file has to go first, since RemoveDirectoryW removes only empty directories.
    EXPECT_TRUE(files.remove(path).done());
    // The scratch directory's removal does not reach this deep.
    for (const auto& directory : made)
        ::RemoveDirectoryW(directory.c_str());
}

// The test runs without a console, where names are bytes of the ANSI code page, as cmd lists them.
TEST_F(Win32FileServicesTest, NamesAreBytesOfTheCodePageOfNames)
{
    // GetConsoleOutputCP gives 0 when there is no console. The code page must be 1252 because the
    // byte E4 is "ä" there and may be another letter elsewhere.
    if (::GetConsoleOutputCP() != 0 || ::GetACP() != 1252)
        GTEST_SKIP() << "needs to run without a console in the ANSI code page 1252";
    const int handle = opened(files.openCreatingMissing(pathOf("\xe4rger.txt"), Access::readWrite).answer);
    files.close(handle);
    // The file is looked up by its wide name, so the check does not depend on the conversion under
    // test.
    EXPECT_NE(::GetFileAttributesW((dir.path() + L"\\\u00e4rger.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The lock is held on the current directory; the test works in the scratch directory for it.
class Win32DirectoryLockTest : public Win32FileServicesTest {
protected:
    // As a member of the derived class it is built after `dir` and destroyed before it, so the
    // directory still exists when the work in it ends.
    testing::WorkingIn working{dir};
};

TEST_F(Win32DirectoryLockTest, ASecondHolderIsRefusedUntilTheFirstEnds)
{
    // Held by pointer so that the test can end this holder while `second` lives on.
    auto first = std::make_unique<Win32FileServices>();
    EXPECT_TRUE(first->lockCurrentDirectory().done());
    EXPECT_TRUE(first->lockCurrentDirectory().done()) << "held already";

    // Both holders are in one process, so the lock must tell objects apart and not just processes.
    Win32FileServices second;
    const SystemAnswer refused = second.lockCurrentDirectory();
    EXPECT_EQ(refused.outcome, SystemAnswer::Outcome::refused);
    EXPECT_EQ(refused.code, refusal::accessDenied);
    EXPECT_EQ(refused.extendedError, extended_error::lockViolation);
    EXPECT_EQ(accessDeniedFailure(refused, {7, 10}), failure::permissionDenied);

    // Nothing unlocks explicitly: the end of the object gives up the lock, and the refused holder
    // can then take it.
    first.reset();
    EXPECT_TRUE(second.lockCurrentDirectory().done());
}

TEST_F(Win32DirectoryLockTest, WhileHeldTheDirectoryIsListedAndFilesComeAndGo)
{
    ASSERT_TRUE(files.lockCurrentDirectory().done());
    dir.write("a.txt", "a");
    WIN32_FIND_DATAW found{};
    // The pattern has no directory, so it is searched in the current one, which is the locked
    // scratch directory.
    HANDLE listing = ::FindFirstFileW(L"*.txt", &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(found.cFileName), L"a.txt");
    ::FindClose(listing);
    EXPECT_TRUE(files.remove(pathOf("a.txt")).done());
}

}  // namespace
}  // namespace topscan::host
