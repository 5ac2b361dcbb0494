// Which listed names the extraction examines.
#include "app/listed_name.h"

#include <gtest/gtest.h>

#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan {
namespace {

TEST(ListedNameTest, OwnFilesAreTheFourNamesInTheCurrentDirectory)
{
    for (const char* name : {"topscan.tmp", "topscan.out", "topscan.sng", "topscan.ous", "./topscan.tmp",
                             ".\\topscan.out", "././topscan.sng"})
        EXPECT_TRUE(namesOwnFile(name)) << name;
    for (const char* name : {"sub/topscan.tmp", "sub\\topscan.out", "TOPSCAN.TMP", "topscan.tmp ", "topscan.ous.lns",
                             "topscan", ""})
        EXPECT_FALSE(namesOwnFile(name)) << name;
}

// A directory put in front of a listed name may lead back to the current directory, /work here.
TEST(ListedNameTest, OwnFilesReachedThroughADirectoryPart)
{
    testing::FakeFileServices files;
    testing::FakeMachine machine;
    FileTable table(files, machine);
    for (const char* name : {"/work/topscan.tmp", "/work/sub/../topscan.out", "sub/../topscan.sng", "./topscan.ous",
                             "/work//topscan.tmp"})
        EXPECT_TRUE(namesOwnFile(name, table)) << name;
    for (const char* name : {"/other/topscan.tmp", "sub/topscan.tmp", "/work/sub/topscan.out", "/work/a.txt",
                             "/work/TOPSCAN.TMP", "c:topscan.tmp", ""})
        EXPECT_FALSE(namesOwnFile(name, table)) << name;
}

TEST(ListedNameTest, WildcardsAndDirectoryParts)
{
    struct Case {
        const char* name;
        bool wildcard;
        bool directory;
        bool directoryOnWindows;
    } cases[] = {
        {"a.txt", false, false, false},
        {"??.txt", true, false, false},
        {"b*.txt", true, false, false},
        {"sub/a?.txt", true, true, true},
        {"sub\\a.txt", false, true, true},
        {"/var/log/x.log", false, true, true},
        {"c:a.txt", false, false, true},
        {"my file.txt", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(holdsWildcard(c.name), c.wildcard) << c.name;
        EXPECT_EQ(hasDirectory(c.name, host::posixDirectoryNaming), c.directory) << c.name;
        EXPECT_EQ(hasDirectory(c.name, host::windowsDirectoryNaming), c.directoryOnWindows) << c.name;
    }
}

// Between the copy command's quotes cmd still expands "%"; "^" stays a byte of the name there.
TEST(ListedNameTest, NamesTheInterpreterWouldChange)
{
    struct Case {
        const char* name;
        bool changedByCmd;
    } cases[] = {
        {"a%OS%b.txt", true}, {"%COMSPEC%.txt", true}, {"100%.txt", true},    {"sub\\a%b", true},
        {"a^b.txt", false},   {"a&b.txt", false},      {"plain.txt", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(interpreterWouldChange(c.name, host::windowsInterpreterCharacters), c.changedByCmd) << c.name;
        EXPECT_FALSE(interpreterWouldChange(c.name, host::posixInterpreterCharacters)) << c.name;
    }
}

// An excerpt an earlier run wrote is "NAME.lns" beside a NAME in the same listing.
TEST(ListedNameTest, ExcerptsOfListedFiles)
{
    const std::vector<std::string> listing = {"a.txt", "a.txt.lns", "a.txt.lns.lns", "b.lns", "c.lns", "c",
                                              ".lns", "d.LNS", "d", "e.txt.lns"};
    ListedExcerpts excerpts;
    for (const std::string& name : listing)
        excerpts.noteName(name);
    ASSERT_TRUE(excerpts.anyCandidates());
    for (const std::string& name : listing)
        excerpts.noteSource(name);
    for (const char* name : {"a.txt.lns", "a.txt.lns.lns", "c.lns"})
        EXPECT_TRUE(excerpts.isExcerpt(name)) << name;
    for (const char* name : {"a.txt", "b.lns", "c", ".lns", "d.LNS", "e.txt.lns", "x.lns"})
        EXPECT_FALSE(excerpts.isExcerpt(name)) << name;

    ListedExcerpts none;
    for (const char* name : {"a.txt", "b.txt", ".lns"})
        none.noteName(name);
    EXPECT_FALSE(none.anyCandidates()) << "no second look at a listing without excerpts";
}

}  // namespace
}  // namespace topscan
