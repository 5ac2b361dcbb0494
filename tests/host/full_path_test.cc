// Full paths as each host spells them, from the name the program passes to an opening.
#include <gtest/gtest.h>

#include <map>

#include "host/full_path.h"

namespace topscan::host {
namespace {

using Problem = FullPath::Problem;

// A row for a name that is accepted leaves `problem` out and gets `none`; a refused one gives an
// empty `path` and its problem.
struct PathCase {
    const char* title;
    std::string name;
    std::string path;  // empty when refused
    Problem problem = Problem::none;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.title;
}

class SlashedFullPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SlashedFullPathTest, InTheCurrentDirectory)
{
    // The last argument is the length limit, set low so that a short row can exceed it.
    const FullPath full = slashedFullPath(GetParam().name, "/work/dir", 40);
    EXPECT_EQ(full.problem, GetParam().problem);
    EXPECT_EQ(full.path, GetParam().path);
}

// From "/work/dir" two ".." reach the root, and a third is refused instead of staying there. A
// wildcard is refused only in the last component, so "s?b/a" passes and "sub/a*" does not. The
// backslash separates nothing here. In "TooLong" the directory and its slash add 10 to the 40
// letters.
INSTANTIATE_TEST_SUITE_P(
    Names, SlashedFullPathTest,
    ::testing::Values(PathCase{"Plain", "topscan.out", "/work/dir/topscan.out"},
                      PathCase{"CaseKept", "Topscan.OUT", "/work/dir/Topscan.OUT"},
                      PathCase{"Absolute", "/tmp/a", "/tmp/a"},
                      PathCase{"DotsResolved", "./sub/../a", "/work/dir/a"},
                      PathCase{"UpToTheRoot", "../../a", "/a"},
                      PathCase{"AboveTheRoot", "../../../a", "", Problem::badName},
                      PathCase{"ReservedCharacter", "a+b", "", Problem::badName},
                      PathCase{"ControlByte", "a\tb", "", Problem::badName},
                      PathCase{"WildcardInTheLastComponent", "sub/a*", "", Problem::badName},
                      PathCase{"WildcardBeforeIt", "s?b/a", "/work/dir/s?b/a"},
                      PathCase{"BackslashIsAByteOfTheName", "a\\b", "/work/dir/a\\b"},
                      PathCase{"TooLong", std::string(40, 'x'), "", Problem::badName}),
    [](const auto& tested) { return std::string(tested.param.title); });

// A plain name is named as from the root, without the root's "/": the same rules, the same limit.
TEST(PlainNameFullPathTest, AgreesWithTheNameFromTheRoot)
{
    // The last two names lie on either side of the limit: with the root's "/" they are 40 and 41
    // characters long.
    const std::string names[] = {"topscan.out", "Topscan.OUT", "a+b", "a\tb", "a*", "a?", "a\\b",
                                 std::string(39, 'x'), std::string(40, 'x')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const FullPath plain = plainNameFullPath(name, 40);
        FullPath fromRoot = slashedFullPath(name, "/", 40);
        // Only an accepted path has a leading "/" to drop; a refused one is expected to be empty
        // on both sides.
        if (fromRoot.problem == Problem::none)
            fromRoot.path.erase(0, 1);
        EXPECT_EQ(plain.problem, fromRoot.problem);
        EXPECT_EQ(plain.path, fromRoot.path);
    }
}

// A machine with a current directory and the drives it knows.
class KnownDrives final : public DriveDirectories {
public:
    // The current directory is given apart from the drive table, so a test can set one without a
    // drive letter, such as a share.
    explicit KnownDrives(std::string current) : current_(std::move(current)) {}

    std::string currentDirectory() override { return current_; }
    std::optional<std::string> currentDirectoryOf(char letter) override
    {
        // The keys are upper case and the lookup is exact, so "e:a.txt" finds its directory only
        // if the letter is asked for as 'E'.
        const auto found = drives_.find(letter);
        // An absent letter is answered with nullopt, which the "UnknownDrive" row expects to come
        // out as unusableDrive.
        if (found == drives_.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::string current_;
    // D stands at its root, so its directory already ends in a backslash: "d:a" must become
    // "D:\\a" without a doubled separator.
    std::map<char, std::string> drives_ = {{'C', "C:\\WORK\\DIR"}, {'D', "D:\\"}, {'E', "E:\\DEEP\\ER"}};
};

class DrivePrefixedFullPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DrivePrefixedFullPathTest, OnDriveC)
{
    KnownDrives drives("C:\\WORK\\DIR");
    // The limit counts the full path, not the name: "TooLong" has only 30 letters, but
    // "C:\\WORK\\DIR\\" adds 12 and makes 42.
    const FullPath full = drivePrefixedFullPath(GetParam().name, drives, 40);
    EXPECT_EQ(full.problem, GetParam().problem);
    EXPECT_EQ(full.path, GetParam().path);
}

// After a drive letter the next character decides: "e:a.txt" continues from that drive's current
// directory, while "D:\\x\\y" starts at its root. Both slashes separate and come out as
// backslashes, the drive letter comes out in upper case, and the rest keeps its case. A colon is
// accepted only right after the drive letter.
INSTANTIATE_TEST_SUITE_P(
    Names, DrivePrefixedFullPathTest,
    ::testing::Values(PathCase{"Plain", "topscan.out", "C:\\WORK\\DIR\\topscan.out"},
                      PathCase{"SlashesAreSeparators", "sub/a.txt", "C:\\WORK\\DIR\\sub\\a.txt"},
                      PathCase{"FromTheRoot", "\\a.txt", "C:\\a.txt"},
                      PathCase{"FromTheRootWithASlash", "/a.txt", "C:\\a.txt"},
                      PathCase{"OtherDrive", "e:a.txt", "E:\\DEEP\\ER\\a.txt"},
                      PathCase{"OtherDriveFromItsRoot", "D:\\x\\y", "D:\\x\\y"},
                      PathCase{"DriveRootDirectory", "d:a", "D:\\a"},
                      PathCase{"UnknownDrive", "q:a.txt", "", Problem::unusableDrive},
                      PathCase{"DotsResolved", ".\\sub\\..\\a", "C:\\WORK\\DIR\\a"},
                      PathCase{"UpToTheRoot", "..\\..\\a", "C:\\a"},
                      PathCase{"AboveTheRoot", "..\\..\\..\\a", "", Problem::badName},
                      PathCase{"ColonAfterTheDrive", "c:a:b", "", Problem::badName},
                      PathCase{"ReservedCharacter", "a;b", "", Problem::badName},
                      PathCase{"WildcardInTheLastComponent", "sub\\*.txt", "", Problem::badName},
                      PathCase{"TooLong", std::string(30, 'x'), "", Problem::badName}),
    [](const auto& tested) { return std::string(tested.param.title); });

// A plain TEST may share this name with the parameterized suite, because that one is registered
// with its prefix, as Names/DrivePrefixedFullPathTest.
TEST(DrivePrefixedFullPathTest, AShareIsTheRootOfItsNames)
{
    // Both spellings of the same share must give the same paths, so the long form "\\\\?\\UNC\\"
    // has to be turned back into "\\\\".
    for (std::string current : {"\\\\server\\share\\dir", "\\\\?\\UNC\\server\\share\\dir"}) {
        SCOPED_TRACE(current);
        KnownDrives drives(current);
        EXPECT_EQ(drivePrefixedFullPath("a.txt", drives, 100).path, "\\\\server\\share\\dir\\a.txt");
        // Server and share together take the place of the drive: a name from the root drops "dir"
        // but keeps both.
        EXPECT_EQ(drivePrefixedFullPath("\\a.txt", drives, 100).path, "\\\\server\\share\\a.txt");
        // The first ".." leaves "dir" and the second would leave the share, which is refused as
        // going above a drive's root is.
        EXPECT_EQ(drivePrefixedFullPath("..\\..\\a.txt", drives, 100).problem, Problem::badName);
    }
}

TEST(DrivePrefixedFullPathTest, ALongPathCurrentDirectoryLosesItsPrefix)
{
    // Only the four characters "\\\\?\\" go; what is left is an ordinary path on drive C.
    KnownDrives drives("\\\\?\\C:\\LONG");
    EXPECT_EQ(drivePrefixedFullPath("a", drives, 100).path, "C:\\LONG\\a");
}

}  // namespace
}  // namespace topscan::host

namespace topscan::host {
namespace {

// What a COMSPEC value must look like on each host to name its program whatever the current
// directory.
TEST(ProgramNamedInFullTest, EachHostsSpellingOfAFullPath)
{
    // The two answers are independent: "//server/share/cmd.exe" starts with a slash and also names
    // a share, so it is full on both hosts. "\\COMMAND.COM" still depends on the current drive and
    // "C:COMMAND.COM" on the current directory of C, so neither is full. "1:\\cmd.exe" fails
    // because a drive must be a letter.
    const struct {
        std::string_view path;
        bool slashed;
        bool drivePrefixed;
    } cases[] = {
        {"/usr/bin/topscan-cmd", true, false},
        {"topscan-cmd", false, false},
        {"./topscan-cmd", false, false},
        {"bin/topscan-cmd", false, false},
        {"", false, false},
        {"C:\\WINDOWS\\system32\\cmd.exe", false, true},
        {"c:/tools/cmd.exe", false, true},
        {"\\\\server\\share\\cmd.exe", false, true},
        {"//server/share/cmd.exe", true, true},
        {"\\COMMAND.COM", false, false},
        {"C:COMMAND.COM", false, false},
        {"1:\\cmd.exe", false, false},
        {"cmd.exe", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(isSlashedFullPath(c.path), c.slashed);
        EXPECT_EQ(isDrivePrefixedFullPath(c.path), c.drivePrefixed);
    }
}

}  // namespace
}  // namespace topscan::host
