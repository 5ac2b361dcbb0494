// What the extraction reads from the selection: whether it would change the listing command, and
// the directory that a one-word selection lists from.
#include "app/selection.h"

#include <gtest/gtest.h>

#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan {
namespace {

// A file table on the in-memory file system, current directory /work, which holds the
// directories sub, "my dir", "sub dir", sub/deeper and /tmp/elsewhere, and the file a.txt.
class SelectionDirectoryTest : public ::testing::Test {
protected:
    SelectionDirectoryTest()
    {
        for (const char* directory : {"/work/sub/deeper", "/work/my dir", "/work/sub dir", "/tmp/elsewhere"})
            files.addDirectory(directory);
        files.addFile("/work/a.txt", "a\r\n");
    }

    std::string directoryOf(std::string_view fileSpec) { return selectionDirectory(fileSpec, table); }

    testing::FakeFileServices files;
    testing::FakeMachine machine;
    FileTable table{files, machine};
};

struct DirectoryCase {
    const char* fileSpec;
    const char* directory;
};

TEST_F(SelectionDirectoryTest, DirectoryIsEverythingUpToTheLastSlashOfEitherKind)
{
    const DirectoryCase cases[] = {
        {"*.txt", ""},
        {"a.txt", ""},
        {"sub/*.txt", "sub/"},
        {"sub\\*.txt", "sub\\"},
        {"sub\\deeper/*.txt", "sub\\deeper/"},
        {"sub/deeper\\*.txt", "sub/deeper\\"},
        {"/var/log/*.log", "/var/log/"},
        {"sub/", "sub/"},
        {"missing/", "missing/"},
        {"..\\*.txt", "..\\"},
        {"\"my dir\\*.txt\"", "my dir\\"},    // the quotes group, they are no part of the name
        {"\"my dir\"\\*.txt", "my dir\\"},
        {"SuB\\\x84rger/*.TXT", "SuB\\\x84rger/"},  // byte for byte, as written
        {"a.txt sub\\*.txt", ""},             // several words are used as listed
        {"sub\\*.txt\t*.doc", ""},
        {"\"a b\\c\" d\\e", ""},
        {"\"missing dir\"", ""},
        {"c:*.txt", ""},  // no drives on this host: a file named so
        {"c:notes.txt", ""},
    };
    for (const DirectoryCase& c : cases)
        EXPECT_EQ(directoryOf(c.fileSpec), c.directory) << c.fileSpec;
}

// The listing of a directory named on its own holds that directory's files.
TEST_F(SelectionDirectoryTest, DirectoryNamedOnItsOwnIsTheDirectoryItLists)
{
    const DirectoryCase cases[] = {
        {"sub", "sub/"},
        {"sub/deeper", "sub/deeper/"},
        {"sub\\deeper", "sub\\deeper\\"},  // the separator the selection already uses
        {"sub/deeper\\", "sub/deeper\\"},
        {"sub\\", "sub\\"},
        {"\"my dir\"", "my dir/"},
        {"\"sub dir\"", "sub dir/"},
        {"/tmp/elsewhere", "/tmp/elsewhere/"},
        {"/", "/"},
        {"a.txt", ""},                      // a file lists itself
        {"su?", ""},                        // a pattern may list directories among its files
        {"sub/dee*", "sub/"},
        {"sub sub/deeper", ""},             // several words
    };
    for (const DirectoryCase& c : cases)
        EXPECT_EQ(directoryOf(c.fileSpec), c.directory) << c.fileSpec;
    EXPECT_TRUE(files.callsOf(testing::FileCallKind::open).empty()) << "nothing is opened to find out";
}

// Windows reads a leading drive as a directory part of its own, and joins with "\\".
TEST_F(SelectionDirectoryTest, WindowsDriveIsADirectoryPart)
{
    files.naming = host::windowsDirectoryNaming;
    const DirectoryCase cases[] = {
        {"a:*.txt", "a:"},
        {"c:notes.txt", "c:"},
        {"C:sub\\*.txt", "C:sub\\"},
        {"c:\\*.txt", "c:\\"},
        {"\"c:my file.txt\"", "c:"},
        {"sub/*.txt", "sub/"},
        {"sub", "sub\\"},
        {"sub/deeper", "sub/deeper\\"},
        {"/tmp/elsewhere", "/tmp/elsewhere\\"},
        {"*.txt", ""},
        {"1:a.txt", ""},  // no drive letter
        {"a.txt c:*.txt", ""},
    };
    for (const DirectoryCase& c : cases)
        EXPECT_EQ(directoryOf(c.fileSpec), c.directory) << c.fileSpec;
}

TEST(SelectionTest, WhatChangesTheListingCommand)
{
    struct Case {
        const char* fileSpec;
        bool changes;
    } cases[] = {
        {"*.txt", false},
        {"a&b", true},
        {"a|b", true},
        {"a<b", true},
        {"a>b", true},
        {"\"a&b|c<d>e\"", false},
        {"\"a\" & b", true},
        {"a\nb", true},
        {"\"a\nb\"", true},
        {"\"a.txt", true},
        {"a\"b\"c\"", true},
        {"\"a\"\"b\"", false},
        {"\"\"", false},
        // DOS's interpreters read these as blanks outside quotes, the bundled one does not.
        {"a,b.txt", true},
        {"a;b.txt", true},
        {"a=b.txt", true},
        {"*.txt,", true},
        {"\"a,b;c=d.txt\"", false},
        {"\"a,b.txt\" c=d", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectionChangesTheCommand(c.fileSpec, host::posixInterpreterCharacters), c.changes) << c.fileSpec;
        EXPECT_EQ(selectionChangesTheCommand(c.fileSpec, host::windowsInterpreterCharacters), c.changes) << c.fileSpec;
    }
}

// On Windows a word naming a device lists the device; on POSIX such names are files like others.
TEST(SelectionTest, AWordNamingADevice)
{
    for (const char* fileSpec : {"aux.txt", "con", "a.txt nul.txt", "sub\\com1.txt", "sub/lpt9", "c:prn.txt",
                                 "\"nul .txt\"", "\"my\" aux.txt", "x.txt \"con\""})
        EXPECT_TRUE(selectionNamesDevice(fileSpec, host::windowsNameRules)) << fileSpec;
    for (const char* fileSpec : {"*.txt", "aux*.txt", "auxiliary.txt", "con\\a.txt", "a.txt /b", "com0.txt",
                                 "\"a aux.txt\"", ""})
        EXPECT_FALSE(selectionNamesDevice(fileSpec, host::windowsNameRules)) << fileSpec;
    EXPECT_FALSE(selectionNamesDevice("aux.txt", host::posixNameRules));
}

// cmd expands "%NAME%" between quotes too, and "^" outside them escapes the byte after it; the
// bundled interpreter takes both as bytes of a name.
TEST(SelectionTest, WhatOnlyCmdReadsSpecially)
{
    struct Case {
        const char* fileSpec;
        bool changesForCmd;
    } cases[] = {
        {"%PATH%", true},
        {"\"%PATH%\"", true},
        {"a%b.txt", true},
        {"\"a b\" c%", true},
        {"a^b.txt", true},
        {"a^&b", true},
        {"\"a\"^\"b\"", true},
        {"\"a^b.txt\"", false},
        {"\"a^&b\"", false},
        {"*.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectionChangesTheCommand(c.fileSpec, host::windowsInterpreterCharacters), c.changesForCmd)
            << c.fileSpec;
        EXPECT_EQ(selectionChangesTheCommand(c.fileSpec, host::posixInterpreterCharacters), c.fileSpec == std::string("a^&b"))
            << c.fileSpec;
    }
}

// Each word is listed on its own, with every switch word of the selection in its place; a word
// beginning with "/" is a switch for the bundled interpreter only when its dir knows every piece.
TEST(SelectionTest, WordsAndTheirListings)
{
    struct Case {
        const char* fileSpec;
        const char* asWritten;
        std::vector<std::pair<std::string, std::string>> words;  // listed, as written
    } cases[] = {
        {"*.txt", "*.TXT", {{"*.txt", "*.TXT"}}},
        {"a.txt sub/b.txt", "A.txt Sub/b.txt", {{"a.txt", "A.txt"}, {"sub/b.txt", "Sub/b.txt"}}},
        {"a.txt  \tb.txt", "a.txt  \tb.txt", {{"a.txt", "a.txt"}, {"b.txt", "b.txt"}}},
        {"\"my file.txt\" b", "\"My File.txt\" b", {{"\"my file.txt\"", "\"My File.txt\""}, {"b", "b"}}},
        {"\"a b\"\\*.txt", "\"a b\"\\*.txt", {{"\"a b\"\\*.txt", "\"a b\"\\*.txt"}}},
        {"a /b b", "a /B b", {{"a /b", "a"}, {"/b b", "b"}}},
        {"/o:-n/b *.txt /w", "/O:-N/B *.TXT /W", {{"/o:-n/b *.txt /w", "*.TXT"}}},
        {"/var/log/*.log", "/var/log/*.log", {{"/var/log/*.log", "/var/log/*.log"}}},
        {"/b", "/b", {{"/b", ""}}},  // switches alone: one listing of the current directory
        {"\"/b\" x", "\"/b\" x", {{"\"/b\"", "\"/b\""}, {"x", "x"}}},  // quoted, it is a name
        {"/bx a", "/bx a", {{"/bx", "/bx"}, {"a", "a"}}},  // no switch of dir: a path
    };
    for (const Case& c : cases) {
        const std::vector<SelectionWord> words = selectionWords(c.fileSpec, c.asWritten, host::posixInterpreterCharacters);
        std::vector<std::pair<std::string, std::string>> found;
        for (const SelectionWord& word : words)
            found.emplace_back(word.listed, word.asWritten);
        EXPECT_EQ(found, c.words) << c.fileSpec;
    }
    // cmd takes every word beginning with "/" for switches.
    const std::vector<SelectionWord> words =
        selectionWords("/bx /var/x a", "/bx /var/x a", host::windowsInterpreterCharacters);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].listed, "/bx /var/x a");
    EXPECT_EQ(words[0].asWritten, "a");
}

}  // namespace
}  // namespace topscan
