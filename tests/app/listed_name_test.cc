// Which listed names the extraction examines.
#include "app/listed_name.h"

#include <gtest/gtest.h>

#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan {
namespace {

TEST(ListedNameTest, OwnFilesAreTheFourNamesInTheCurrentDirectory)
{
    // A leading "./" or ".\" is skipped, even when repeated, and what remains must equal an own
    // name byte for byte.
    for (const char* name : {"topscan.tmp", "topscan.out", "topscan.sng", "topscan.ous", "./topscan.tmp",
                             ".\\topscan.out", "././topscan.sng"})
        EXPECT_TRUE(namesOwnFile(name)) << name;
    // Letter case and a trailing blank both count, and a real directory part rules the name out in
    // this form without a file table.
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
    // The path is reduced before the comparison: /work/sub/../topscan.out comes down to
    // /work/topscan.out, while /work/sub/topscan.out keeps its directory and is not an own file.
    // The "c:" below is no drive here, just part of a file name.
    for (const char* name : {"/work/topscan.tmp", "/work/sub/../topscan.out", "sub/../topscan.sng", "./topscan.ous",
                             "/work//topscan.tmp"})
        EXPECT_TRUE(namesOwnFile(name, table)) << name;
    for (const char* name : {"/other/topscan.tmp", "sub/topscan.tmp", "/work/sub/topscan.out", "/work/a.txt",
                             "/work/TOPSCAN.TMP", "c:topscan.tmp", ""})
        EXPECT_FALSE(namesOwnFile(name, table)) << name;
}

TEST(ListedNameTest, Wildcards)
{
    for (const char* name : {"??.txt", "b*.txt", "a?.txt", "*"})
        EXPECT_TRUE(holdsWildcard(name)) << name;
    // Square brackets are ordinary bytes of a name, not a pattern.
    for (const char* name : {"a.txt", "my file.txt", "a[1].txt", ""})
        EXPECT_FALSE(holdsWildcard(name)) << name;
}

TEST(ListedNameTest, TheNoteNamesTheNameWithItsControlBytesShownAsQuestionMarks)
{
    EXPECT_EQ(noteOnListedName(host::NameFault::unusable, "a\">\"b"),
              "Name mit Anf\x81hrungszeichen, Steuerzeichen oder \\ ausgelassen - a\">\"b");
    // Each control byte gives exactly one question mark, 0x7f included: the return, the escape and
    // the final byte are replaced, while "[2J" stays readable.
    EXPECT_EQ(noteOnListedName(host::NameFault::unusable, "a\rb\x1b[2J\x7f"),
              "Name mit Anf\x81hrungszeichen, Steuerzeichen oder \\ ausgelassen - a?b?[2J?");
    EXPECT_EQ(noteOnListedName(host::NameFault::device, "aux.txt"), "Ger\x84tename ausgelassen - aux.txt");
    // No fault gives an empty note.
    EXPECT_EQ(noteOnListedName(host::NameFault::none, "a.txt"), "");
}

TEST(ListedNameTest, ARepeatedName)
{
    // seenBefore also records the name it is asked about, so the order of these calls matters: the
    // first "a.txt" is new and the later ones are repeats.
    ListedRepeats exact(host::NameCase::distinct);
    EXPECT_FALSE(exact.seenBefore("a.txt"));
    EXPECT_FALSE(exact.seenBefore("A.TXT"));
    EXPECT_FALSE(exact.seenBefore("a.txt "));
    EXPECT_TRUE(exact.seenBefore("a.txt"));
    EXPECT_TRUE(exact.seenBefore("a.txt")) << "every further time too";

    // A fresh object has seen nothing, so "a.txt" is new again; "A.TXT" then matches it.
    ListedRepeats anyCase(host::NameCase::sameFileInAnyCase);
    EXPECT_FALSE(anyCase.seenBefore("a.txt"));
    EXPECT_TRUE(anyCase.seenBefore("A.TXT"));
    EXPECT_FALSE(anyCase.seenBefore("\x84.txt"));
    EXPECT_FALSE(anyCase.seenBefore("\x8e.txt")) << "only ASCII letters have a case here";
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
        // A single "%" is enough, with or without a partner, as "100%.txt" shows.
        EXPECT_EQ(interpreterWouldChange(c.name, host::windowsInterpreterCharacters), c.changedByCmd) << c.name;
        EXPECT_FALSE(interpreterWouldChange(c.name, host::posixInterpreterCharacters)) << c.name;
    }
}

// An excerpt an earlier run wrote is "NAME.lns" beside a NAME in the same listing.
TEST(ListedNameTest, ExcerptsOfListedFiles)
{
    // "c.lns" stands before "c", so a name can't be judged while the listing is first read.
    // "a.txt.lns.lns" is an excerpt of "a.txt.lns", itself an excerpt; "b.lns" and "e.txt.lns"
    // have no source here, ".lns" has nothing before the ending, and "d.LNS" fails on case.
    const std::vector<std::string> listing = {"a.txt", "a.txt.lns", "a.txt.lns.lns", "b.lns", "c.lns", "c",
                                              ".lns", "d.LNS", "d", "e.txt.lns"};
    ListedExcerpts excerpts;
    for (const std::string& name : listing)
        excerpts.noteName(name);
    // The first pass gathers possible excerpts, the second matches sources against them; isExcerpt
    // is asked only after both.
    ASSERT_TRUE(excerpts.anyCandidates());
    for (const std::string& name : listing)
        excerpts.noteSource(name);
    for (const char* name : {"a.txt.lns", "a.txt.lns.lns", "c.lns"})
        EXPECT_TRUE(excerpts.isExcerpt(name)) << name;
    for (const char* name : {"a.txt", "b.lns", "c", ".lns", "d.LNS", "e.txt.lns", "x.lns"})
        EXPECT_FALSE(excerpts.isExcerpt(name)) << name;

    // A bare ".lns" does not make a candidate, so the second pass can be left out for this
    // listing.
    ListedExcerpts none;
    for (const char* name : {"a.txt", "b.txt", ".lns"})
        none.noteName(name);
    EXPECT_FALSE(none.anyCandidates()) << "no second look at a listing without excerpts";
}

}  // namespace
}  // namespace topscan
