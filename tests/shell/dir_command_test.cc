/*
 * Runs the dir command inside the test process and compares its listing, error text and status
 * byte for byte with what is expected. The fixture makes an empty directory current, a test fills
 * it, and list() runs one command line with bare names sent to a file beside that directory.
 * list() also stores the status and the captured errors, so checks on those are about the latest
 * call. The session lives for one test, while the interruption flag outlives it and is reset
 * around each test.
 */
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "shell_test_support.h"

#include <sys/stat.h>

namespace topscan::shell {
namespace {

using testing::CapturedHandle;
using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

// The listing goes to ../listing so that it never lists itself.
class DirCommand : public ::testing::Test {
protected:
    DirCommand()
    {
        fs::create_directory(scratch_.path() / "tree");
        fs::current_path(scratch_.path() / "tree");
        // The flag is global: left set by one test, it would stop the commands of the next one in
        // the same process.
        interruptionRequested = false;
    }
    ~DirCommand() override { interruptionRequested = false; }

    // Works on relative paths, so it relies on the current directory set by the constructor. One
    // call per test: creating the links a second time would throw.
    void makeTree()
    {
        for (const char* name : {"A.TXT", "b.txt", "c.Txt.lns", "noext", ".hidden", ".hidden.txt", "my file.txt",
                                 "Docs/One.txt", "Docs/two.TXT", "Docs/.h.txt", "Docs/Sub/x.txt",
                                 "dirlike.txt/inner"}) {
            // A plain name such as "A.TXT" has an empty parent path, which cannot be created; "."
            // exists already, so the call then does nothing.
            fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
            writeFile(name, "x");
        }
        fs::create_symlink("b.txt", "link-to-file.txt");
        // This link, the directory link and the fifo all match *.txt, yet the expected listings
        // leave them out: a name is listed only if it leads to a regular file.
        fs::create_symlink("nowhere", "dangling.txt");
        fs::create_directory_symlink("Docs", "linkdir.txt");
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(::mkfifo("fifo.txt", 0644), 0);
    }

    // Runs the command with its output redirected and returns the listing.
    std::string list(const std::string& arguments, CommandTarget target = CommandTarget::keptWhole)
    {
        CapturedHandle error(2);
        // The switch follows the arguments, so a case that brings its own /b gives it twice, which
        // must do no harm.
        status_ = runCommandText(session_, "dir " + arguments + " /b >../listing", target);
        errors_ = error.text();
        return readFile("../listing");
    }

    ScratchDirectory scratch_;
    Session session_;
    // Stays -1 until list() has run, so a check for success cannot pass by accident.
    int status_ = -1;
    std::string errors_;
};

// The words put between "dir " and " /b", with the exact bytes expected. Several patterns keep the
// order in which they were given: "b.txt a.txt" lists b.txt before A.TXT. Names with a leading dot
// appear only for a pattern that starts with a dot.
struct ListingCase {
    const char* arguments;
    const char* listing;
};

// Bare names, as a DOS interpreter lists them: the pattern's directory is not repeated.
const ListingCase listingCases[] = {
    {"*.txt", "A.TXT\r\nb.txt\r\nlink-to-file.txt\r\nmy file.txt\r\n"},
    {"*.*", "A.TXT\r\nb.txt\r\nc.Txt.lns\r\nlink-to-file.txt\r\nmy file.txt\r\nnoext\r\n"},
    {"*", "A.TXT\r\nb.txt\r\nc.Txt.lns\r\nlink-to-file.txt\r\nmy file.txt\r\nnoext\r\n"},
    {"?.txt", "A.TXT\r\nb.txt\r\n"},
    {".*", ".hidden\r\n.hidden.txt\r\n"},
    {"\"my file.txt\"", "my file.txt\r\n"},
    {"a.txt", "A.TXT\r\n"},
    {"docs/*.txt", "One.txt\r\ntwo.TXT\r\n"},
    {"docs\\*.txt", "One.txt\r\ntwo.TXT\r\n"},
    {"docs/sub\\*", "x.txt\r\n"},
    {"docs", "One.txt\r\ntwo.TXT\r\n"},
    {"docs/", "One.txt\r\ntwo.TXT\r\n"},
    {"dirlike.txt", "inner\r\n"},
    {"linkdir.txt", "One.txt\r\ntwo.TXT\r\n"},
    {"./b.txt", "b.txt\r\n"},
    {"b.txt a.txt docs/one.txt", "b.txt\r\nA.TXT\r\nOne.txt\r\n"},
    {"/b docs\\", "One.txt\r\ntwo.TXT\r\n"},
};

TEST_F(DirCommand, ListsTheMatchingFilesAsCopyMustBeGivenThem)
{
    makeTree();
    for (const auto& c : listingCases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(list(c.arguments), c.listing);
        EXPECT_EQ(status_, 0);
        EXPECT_EQ(errors_, "");
    }
}

// A word that begins with "/" and is no dir switch is a path, quoted or not.
// Many names that share long beginnings and differ in case come out in listing order, also where
// the order without regard to case differs from the order of the bytes ("_" against letters).
TEST_F(DirCommand, ListsLongSimilarNamesInListingOrder)
{
    // Case is ignored first, as if in lower case: "_" (0x5F) comes before "z" (0x7A), although it
    // follows "Z" (0x5A). Names equal but for case are then ordered by their bytes, so
    // "Bericht-2024-01-b.txt" precedes "bericht-2024-01-B.txt".
    const char* ordered[] = {
        "bericht-2024-01-A.txt", "Bericht-2024-01-b.txt", "bericht-2024-01-B.txt", "BERICHT-2024-01-c.txt",
        "bericht-2024-01.txt",   "bericht-2024-010.txt",  "bericht-2024-02.txt",   "Bericht-2024_01.txt",
        "BERICHT-2024Z.txt",     "Bericht_2024-01.txt",
    };
    std::string expected;
    for (const char* name : ordered)
        expected += std::string(name) + "\r\n";
    // Files are created last name first, so a listing in order of creation would fail.
    for (auto name = std::rbegin(ordered); name != std::rend(ordered); ++name)
        writeFile(*name, "x");
    EXPECT_EQ(list("*.txt"), expected);
    EXPECT_EQ(status_, 0);
}

TEST_F(DirCommand, ListsAbsolutePatterns)
{
    makeTree();
    std::string directory = fs::current_path().string();
    for (const std::string& pattern : {directory + "/docs/*.txt", "\"" + directory + "/docs/*.txt\"",
                                       directory + "\\Docs\\*.TXT", directory + "/docs"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(list(pattern), "One.txt\r\ntwo.TXT\r\n");
        EXPECT_EQ(status_, 0);
        EXPECT_EQ(errors_, "");
    }
}

TEST_F(DirCommand, LeavesOutNamesThatCannotBeHandedBack)
{
    writeFile("ok.txt", "x");
    writeFile("with\"quote.txt", "x");
    writeFile("control\x01.txt", "x");
    // To the file system the backslash is an ordinary character of the name, but the command reads
    // it as a separator, so the name would point into a directory "back".
    writeFile("back\\slash.txt", "x");
    EXPECT_EQ(list("*.txt"), "ok.txt\r\n");
    EXPECT_NE(errors_.find("ausgelassen - back\\slash.txt\r\n"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("ausgelassen - with\"quote.txt\r\n"), std::string::npos) << errors_;
    // The control character is shown as "?" in the message.
    EXPECT_NE(errors_.find("ausgelassen - control?.txt\r\n"), std::string::npos) << errors_;
    // Leaving out a name makes the command fail even though ok.txt was listed.
    EXPECT_NE(status_, 0);
}

TEST_F(DirCommand, NothingFoundLeavesAnEmptyListing)
{
    makeTree();
    // The message depends on the directory: if it exists but yields no file, the file is reported
    // missing; if it does not exist, the path is.
    const std::pair<const char*, const char*> cases[] = {
        {"*.zzz", "Datei nicht gefunden - *.zzz\r\n"},
        {"fifo.txt", "Datei nicht gefunden - fifo.txt\r\n"},
        {"dangling.txt", "Datei nicht gefunden - dangling.txt\r\n"},
        {"nodir/*.txt", "Pfad nicht gefunden - nodir/*.txt\r\n"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        // With old contents in place, an empty result proves that the redirection emptied the file
        // although the command failed.
        writeFile("../listing", "old listing");
        EXPECT_EQ(list(arguments), "");
        EXPECT_EQ(errors_, message);
        EXPECT_NE(status_, 0);
    }
}

TEST_F(DirCommand, OneMissingPatternDoesNotStopTheOthers)
{
    makeTree();
    EXPECT_EQ(list("*.zzz b.txt"), "b.txt\r\n");
    EXPECT_EQ(errors_, "Datei nicht gefunden - *.zzz\r\n");
    // The later match does not clear the failure of the first pattern.
    EXPECT_NE(status_, 0);
}

TEST_F(DirCommand, FullListingHasHeadingSizesAndCount)
{
    writeFile("a.txt", "12345");
    // Four digits bring in the thousands separator: 1234 is shown as 1.234, and the total is 5 +
    // 1234 = 1.239. Sizes are right-aligned, hence the spaces before the 5.
    writeFile("b.txt", std::string(1234, 'x'));
    CapturedHandle output(1);
    EXPECT_EQ(runCommandText(session_, "dir *.txt"), 0);
    std::string listing = output.text();
    EXPECT_NE(listing.find(" Verzeichnis von " + fs::current_path().string() + "\r\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("     5 a.txt\r\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 1.234 b.txt\r\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 Datei(en)"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1.239 Bytes\r\n"), std::string::npos) << listing;
}

// dir knows more switches than it carries out; those are refused before anything is listed, and
// a word that is no dir switch at all names a path.
TEST_F(DirCommand, RefusesASwitchItDoesNotCarryOutAndTakesOtherSlashWordsAsPaths)
{
    // With a file present, an empty listing shows that the switch was refused and not merely
    // ignored.
    writeFile("a.txt", "x");
    // Messages are compared as single bytes, not UTF-8. A refused switch is reported in lower
    // case, so /O:N comes back as /o:n.
    const std::pair<const char*, const char*> cases[] = {
        {"/w", "Ung\x81ltiger Schalter - /w\r\n"},
        {"/a-d", "Ung\x81ltiger Schalter - /a-d\r\n"},
        {"/O:N", "Ung\x81ltiger Schalter - /o:n\r\n"},
        {"/x", "Datei nicht gefunden - /x\r\n"},
        {"/nowhere/a.txt", "Pfad nicht gefunden - /nowhere/a.txt\r\n"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(list(arguments), "");
        EXPECT_EQ(errors_, message);
        EXPECT_NE(status_, 0);
    }
}

TEST_F(DirCommand, BreakKeyStopsTheListing)
{
    makeTree();
    // Set before the command starts, so this also requires that starting a command does not clear
    // the flag.
    interruptionRequested = true;
    EXPECT_EQ(list("*.txt"), "");
    EXPECT_EQ(errors_, "Befehl abgebrochen\r\n");
    EXPECT_NE(status_, 0);
}

// For the listing target the session keeps what the listing wrote, byte for byte, once it ran to
// its end, for the program in this process to take instead of reading the file back.
TEST_F(DirCommand, AListingForTheListingTargetIsKeptAsWritten)
{
    makeTree();
    for (const ListingCase& c : listingCases) {
        SCOPED_TRACE(c.arguments);
        const std::string written = list(c.arguments, CommandTarget::listing);
        EXPECT_EQ(written, c.listing);
        EXPECT_EQ(session_.keptListing, written);
    }
    list("*.none", CommandTarget::listing);
    EXPECT_NE(status_, 0);
    // An empty string means a listing that ran to its end with no names; nullopt means there is
    // nothing to take, and the two must stay distinct.
    EXPECT_EQ(session_.keptListing, "") << "nothing listed, an empty file";
    // The same session still holds the empty listing from the run before, so this run must also
    // discard it.
    list("*.txt", CommandTarget::keptWhole);
    EXPECT_EQ(session_.keptListing, std::nullopt) << "kept for the listing target only";
    // Comes last because the flag stays set and would stop any further command in this test.
    interruptionRequested = true;
    EXPECT_EQ(list("*.txt", CommandTarget::listing), "");
    EXPECT_EQ(session_.keptListing, std::nullopt) << "a stopped listing leaves nothing to take";
}

}  // namespace
}  // namespace topscan::shell
