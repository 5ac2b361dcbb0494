// The names a listing hands the extraction, as a DOS command interpreter lists them: bare names
// of the selection's directory, directories among them, and names its code page turned into
// "?". A stand-in interpreter (a shell script named by COMSPEC) lists the way cmd does and logs
// every command it is given, so the tests see which commands ran.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

// `dir` lists the bare names of every entry, files and directories alike, for each word of the
// selection, the files of a directory named on its own; `copy` takes either slash as a separator and, given a directory, copies the first
// file inside it, as cmd does. With TOPSCAN_LISTING set, `dir` hands over that file instead.
const std::string standIn = R"sh(#!/bin/sh
printf '%s\n' "$2" >> "$TOPSCAN_LOG"
plain() { printf '%s' "$1" | tr '\\' '/' | tr -d '"'; }
case "$2" in
"dir "*" /b >topscan.tmp")
    if [ -n "$TOPSCAN_LISTING" ]; then cp "$TOPSCAN_LISTING" topscan.tmp; exit 0; fi
    selection=${2#dir }
    : > topscan.tmp
    set -f  # the words are patterns for the loop below, not for the split
    for word in $(plain "${selection% /b >topscan.tmp}"); do
        set +f
        [ -d "$word" ] && word=${word%/}/*
        case "$word" in
        */*) directory=${word%/*} pattern=${word##*/} ;;
        *) directory=. pattern=$word ;;
        esac
        for path in "$directory"/$pattern; do
            [ -e "$path" ] && printf '%s\r\n' "${path##*/}" >> topscan.tmp
        done
    done ;;
"copy topscan.ous "*)
    cp topscan.ous "$(plain "${2#copy topscan.ous }")" ;;
"copy "*" topscan.sng")
    source=$(plain "${2#copy }")
    source=${source% topscan.sng}
    if [ -d "$source" ]; then set -- "$source"/*; source=$1; fi
    cp "$source" topscan.sng ;;
esac
exit 0
)sh";

// The selection reaches the listing command in lower case, and the stand-in, like cmd on a file
// system whose names are case-sensitive, looks it up as it is: a directory it lists by an
// absolute path must be named in lower case. Empty when the system's temporary directory itself
// has capitals in its path.
struct LowerCaseDirectory {
    LowerCaseDirectory()
    {
        const std::string parent = std::filesystem::temp_directory_path().string();
        if (std::any_of(parent.begin(), parent.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return;
        for (;;) {
            TemporaryDirectory unique;  // a fresh name, lower-cased; mkdir refuses one that is taken
            std::string name = unique.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
            if (::mkdir((parent + "/" + name + "-lower").c_str(), 0700) == 0) {
                path = parent + "/" + name + "-lower";
                return;
            }
        }
    }
    LowerCaseDirectory(const LowerCaseDirectory&) = delete;
    LowerCaseDirectory& operator=(const LowerCaseDirectory&) = delete;
    ~LowerCaseDirectory()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }

    std::filesystem::path path;
};

class ListedNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools.write("cmd.sh", standIn);
        ::chmod((tools / "cmd.sh").c_str(), 0755);
    }

    std::vector<std::string> standInEnvironment(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> changes = {"COMSPEC=" + (tools / "cmd.sh"), "TOPSCAN_LOG=" + (tools / "log"), "LANG=C",
                                            "LC_ALL", "TOPSCAN_LISTING"};
        changes.insert(changes.end(), more.begin(), more.end());
        return testing::environmentWith(changes);
    }
    std::string log() const { return tools.read("log"); }

    TemporaryDirectory tools;
    TemporaryDirectory work;
};

struct SubdirectoryCase {
    const char* name;
    const char* selection;
    // as the selection writes it, or as added to a directory named on its own: "\\" when the
    // selection already uses one; and so as the copy commands name it
    const char* separator;
};

void PrintTo(const SubdirectoryCase& c, std::ostream* out)
{
    *out << c.name;
}

class SubdirectorySelectionTest : public ListedNamesTest, public ::testing::WithParamInterface<SubdirectoryCase> {};

TEST_P(SubdirectorySelectionTest, BareNamesAreTheSelectionDirectorysFiles)
{
    const SubdirectoryCase& c = GetParam();
    work.write("sub/one.txt", "eins\r\nzwei\r\ndrei\r\n");
    work.write("sub/two.txt", "zwei-1\r\n");
    work.write("sub/dir.txt/inner.txt", "nobody selected this\r\n");
    work.write("one.txt", "same name, other file\r\n");
    auto run = runTopscan(work, std::string(c.selection) + " [2]", standInEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    const std::string sub = std::string("sub") + c.separator;
    EXPECT_EQ(log(), "dir " + std::string(c.selection) + " /b >topscan.tmp\n"
                     "copy \"" + sub + "one.txt\" topscan.sng\n"
                     "copy topscan.ous \"" + sub + "one.txt.lns\"\n"
                     "copy \"" + sub + "two.txt\" topscan.sng\n"
                     "copy topscan.ous \"" + sub + "two.txt.lns\"\n")
        << "the directory dir.txt gets no command";
    EXPECT_EQ(work.read("topscan.out"), "eins\r\nzwei-1\r\n");
    EXPECT_EQ(work.read("sub/one.txt.lns"), "eins\r\nzwei\r\n");
    EXPECT_EQ(work.read("sub/two.txt.lns"), "zwei-1\r\n");
    EXPECT_FALSE(work.exists("one.txt.lns"));
    EXPECT_FALSE(work.exists("sub/dir.txt.lns"));
    EXPECT_EQ(work.read("one.txt"), "same name, other file\r\n");
}

INSTANTIATE_TEST_SUITE_P(Separators, SubdirectorySelectionTest,
                         ::testing::Values(SubdirectoryCase{"Slash", "sub/*.txt", "/"},
                                           SubdirectoryCase{"Backslash", "sub\\*.txt", "\\"},
                                           SubdirectoryCase{"QuotedBackslash", "\"sub\"\\*.txt", "\\"},
                                           SubdirectoryCase{"Directory", "sub", "/"},
                                           SubdirectoryCase{"DirectoryWithSlash", "sub/", "/"},
                                           SubdirectoryCase{"DirectoryWithBackslash", "sub\\", "\\"},
                                           SubdirectoryCase{"QuotedDirectory", "\"sub\"", "/"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The bundled interpreter lists bare names as well, and needs no directory of its own to be
// added to them when the selection's is.
TEST(BundledListedNamesTest, SubdirectoriesGiveTheSameResultsAsWithTheStandIn)
{
    // The directory goes in front as written, capitals included: the selection itself reaches
    // the interpreter in lower case, and this host's names are case-sensitive.
    // A directory named on its own lists its files, which are examined there as well.
    for (const std::string selection : {"Sub/*.txt", "Sub\\*.txt", "\"Sub\"\\*.TXT", "Sub", "Sub/", "Sub\\"}) {
        TemporaryDirectory work;
        work.write("Sub/one.txt", "eins\r\nzwei\r\ndrei\r\n");
        work.write("Sub/two.txt", "zwei-1\r\n");
        work.write("Sub/dir.txt/inner.txt", "nobody selected this\r\n");
        work.write("one.txt", "same name, other file\r\n");
        auto run = runTopscan(work, selection + " [2]");
        EXPECT_EQ(run.exitCode, 0) << selection << "\n" << run.standardOutput;
        EXPECT_EQ(work.read("topscan.tmp"), "one.txt\r\ntwo.txt\r\n") << selection;
        EXPECT_EQ(work.read("topscan.out"), "eins\r\nzwei-1\r\n") << selection;
        EXPECT_EQ(work.read("Sub/one.txt.lns"), "eins\r\nzwei\r\n") << selection;
        EXPECT_EQ(work.read("Sub/two.txt.lns"), "zwei-1\r\n") << selection;
        EXPECT_FALSE(work.exists("one.txt.lns")) << selection;
        EXPECT_EQ(work.read("one.txt"), "same name, other file\r\n");
    }
}

// What cmd would expand or escape ("%PATH%", "^") the bundled interpreter takes as bytes of the
// name, in the selection and in the listed names alike.
TEST(BundledListedNamesTest, PercentAndCaretAreBytesOfTheName)
{
    TemporaryDirectory work;
    work.write("a%PATH%b.txt", "first of a%PATH%b\r\nsecond\r\n");
    work.write("x^y.txt", "first of x^y\r\nsecond\r\n");
    auto run = runTopscan(work, "*%*.txt x^y.txt [2]");
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(work.read("topscan.tmp"), "x^y.txt\r\n") << "the last word's listing";
    EXPECT_EQ(work.read("topscan.out"), "first of a%PATH%b\r\nfirst of x^y\r\n");
    EXPECT_EQ(work.read("a%PATH%b.txt.lns"), "first of a%PATH%b\r\nsecond\r\n");
    EXPECT_EQ(work.read("x^y.txt.lns"), "first of x^y\r\nsecond\r\n");
}

TEST(BundledListedNamesTest, AnAbsoluteSelectionUnquoted)
{
    // The temporary directory's name has capitals in it, as a user's directories have.
    TemporaryDirectory elsewhere;
    elsewhere.write("Logs/one.log", "first\r\nsecond\r\nthird\r\n");
    for (const char* selection : {"Logs/*.log", "Logs"}) {
        TemporaryDirectory work;
        work.write("one.log", "same name in the current directory\r\n");
        std::filesystem::remove(elsewhere.path() / "Logs/one.log.lns");
        auto run = testing::runIn(work.path(), {topscan, elsewhere / selection, "[2]"}, withoutComspec());
        EXPECT_EQ(run.exitCode, 0) << selection << "\n" << run.standardOutput;
        EXPECT_EQ(work.read("topscan.out"), "first\r\n") << selection;
        EXPECT_EQ(elsewhere.read("Logs/one.log.lns"), "first\r\nsecond\r\n") << selection;
        EXPECT_FALSE(work.exists("one.log.lns")) << selection;
    }
}

// The current directory named by its absolute path lists the program's own files too; they stay
// its own with the directory in front of them.
TEST(BundledListedNamesTest, TheCurrentDirectoryByItsAbsolutePathKeepsTheOwnFilesOut)
{
    TemporaryDirectory work;
    work.write("a.txt", "first of a\r\n");
    const std::string path = work.path().string();
    for (const std::string& selection : {path + "/*", path, path + "/../" + work.path().filename().string()}) {
        work.write("topscan.out", "an earlier summary\r\n");
        std::filesystem::remove(work.path() / "a.txt.lns");  // the pattern would list it
        auto run = testing::runIn(work.path(), {topscan, selection, "[2]"}, withoutComspec());
        EXPECT_EQ(run.exitCode, 0) << selection << "\n" << run.standardOutput;
        EXPECT_EQ(work.read("topscan.out"), "first of a\r\n") << selection;
        EXPECT_FALSE(work.exists("topscan.out.lns")) << selection;
        EXPECT_FALSE(work.exists("topscan.tmp.lns")) << selection;
    }
}

// A selection by an absolute path, a pattern in a directory or the directory on its own: the
// listing names the files there, and their excerpts are put beside them.
struct AbsoluteCase {
    const char* name;
    // what follows the directory's path in the selection
    const char* afterTheDirectory;
};

void PrintTo(const AbsoluteCase& c, std::ostream* out)
{
    *out << c.name;
}

class AbsoluteSelectionTest : public ListedNamesTest, public ::testing::WithParamInterface<AbsoluteCase> {};

TEST_P(AbsoluteSelectionTest, PutsTheExcerptsBesideTheFiles)
{
    LowerCaseDirectory elsewhere;
    if (elsewhere.path.empty())
        GTEST_SKIP() << "the temporary directory's path is not in lower case";
    const std::string directory = elsewhere.path.string();
    const std::string selection = directory + GetParam().afterTheDirectory;
    std::ofstream(elsewhere.path / "one.log", std::ios::binary) << "first\r\nsecond\r\nthird\r\n";
    work.write("one.log", "same name in the current directory\r\n");
    auto run = runTopscan(work, selection + " [2]", standInEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(log(), "dir " + selection + " /b >topscan.tmp\n"
                     "copy \"" + directory + "/one.log\" topscan.sng\n"
                     "copy topscan.ous \"" + directory + "/one.log.lns\"\n");
    EXPECT_EQ(work.read("topscan.out"), "first\r\n");
    EXPECT_EQ(testing::readFile(elsewhere.path / "one.log.lns"), "first\r\nsecond\r\n");
    EXPECT_FALSE(work.exists("one.log.lns"));
}

INSTANTIATE_TEST_SUITE_P(Selections, AbsoluteSelectionTest,
                         ::testing::Values(AbsoluteCase{"PatternInTheDirectory", "/*.log"},
                                           AbsoluteCase{"DirectoryOnItsOwn", ""}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ListedNamesTest, NamesThatAreNoFilesGetNoCommand)
{
    // What cmd lists for a selection that matches a directory and two names its code page could
    // not hold; each of those, used as a copy source, would copy files nobody selected.
    tools.write("listing", "a.txt\r\n??.txt\r\nb*.txt\r\nfolder.txt\r\nc.txt\r\n");
    work.write("a.txt", "first of a\r\n");
    work.write("ab.txt", "matched by ??.txt\r\n");
    work.write("b1.txt", "matched by b*.txt\r\n");
    work.write("folder.txt/inside.txt", "inside the folder\r\n");
    work.write("c.txt", "first of c\r\n");
    auto run = runTopscan(work, "*.txt", standInEnvironment({"TOPSCAN_LISTING=" + (tools / "listing")}));
    EXPECT_EQ(log(), "dir *.txt /b >topscan.tmp\n"
                     "copy \"a.txt\" topscan.sng\n"
                     "copy \"c.txt\" topscan.sng\n");
    EXPECT_EQ(work.read("topscan.out"), "first of a\r\nfirst of c\r\n");
    EXPECT_EQ(run.exitCode, 2) << "two files the interpreter could not name are missing from the result";
}

// A listed name whose copy command would be longer than a text is refused before the scratch
// copy is removed: the copy of the file before stays as it was.
TEST_F(ListedNamesTest, ACopyCommandBeyondTheLongestTextChangesNothing)
{
    const std::string longName(32767 - std::string("copy \"\" topscan.sng").size() + 1, 'n');
    tools.write("listing", "a.txt\r\n" + longName + "\r\n");
    work.write("a.txt", "first of a\r\n");
    auto run = runTopscan(work, "*.txt", standInEnvironment({"TOPSCAN_LISTING=" + (tools / "listing")}));
    EXPECT_EQ(run.exitCode, 5) << run.standardOutput;
    EXPECT_EQ(log(), "dir *.txt /b >topscan.tmp\n"
                     "copy \"a.txt\" topscan.sng\n");
    EXPECT_EQ(work.read("topscan.sng"), "first of a\r\n");
    EXPECT_EQ(work.read("topscan.out"), "first of a\r\n");
}

TEST_F(ListedNamesTest, EachWordIsListedOnItsOwn)
{
    work.write("a.txt", "first of a\r\n");
    work.write("sub/one.txt", "first of sub/one\r\n");
    work.write("one.txt", "first of one\r\n");
    auto run = runTopscan(work, "a.txt /b sub\\*.txt", standInEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(log(), "dir a.txt /b /b >topscan.tmp\n"
                     "copy \"a.txt\" topscan.sng\n"
                     "dir /b sub\\*.txt /b >topscan.tmp\n"
                     "copy \"sub\\one.txt\" topscan.sng\n");
    EXPECT_EQ(work.read("topscan.out"), "first of a\r\nfirst of sub/one\r\n");
}

// Whoever wrote the listing, each line is a bare name of the selection's directory: a line
// that would end the copy command's quotes, point out of the directory or hold a control byte
// gets no command, and the run says so and ends incomplete. Each hostile line stands between two
// plain names, so that the commands around it show that the run went on.
struct HostileLine {
    const char* name;
    std::string line;  // as the listing holds it, without its line end
    std::string shown;  // as the note names it
};

void PrintTo(const HostileLine& c, std::ostream* out)
{
    *out << c.name;
}

class HostileListingTest : public ListedNamesTest, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(HostileListingTest, GetsNoCommandAndChangesNothingOutside)
{
    const HostileLine& c = GetParam();
    TemporaryDirectory victim;
    victim.write("victim.txt", "the victim's own\r\n");
    const auto withVictim = [&victim](std::string text) {
        for (std::string::size_type at; (at = text.find("VICTIM")) != std::string::npos;)
            text.replace(at, 6, victim.path().string());
        return text;
    };
    const std::string line = withVictim(c.line);
    tools.write("listing", "before.txt\r\n" + line + "\r\nafter.txt\r\n");
    work.write("sub/before.txt", "first of before\r\nsecond\r\n");
    work.write("sub/after.txt", "first of after\r\nsecond\r\n");
    // What the names would reach if they were used as they stand.
    work.write("a", "outside a\r\n");
    work.write("b", "outside b\r\n");
    work.write("outside.txt", "outside the selected directory\r\n");
    auto run = runTopscan(work, "sub\\*.txt [2]", standInEnvironment({"TOPSCAN_LISTING=" + (tools / "listing")}));

    EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
    EXPECT_EQ(log(), "dir sub\\*.txt /b >topscan.tmp\n"
                     "copy \"sub\\before.txt\" topscan.sng\n"
                     "copy topscan.ous \"sub\\before.txt.lns\"\n"
                     "copy \"sub\\after.txt\" topscan.sng\n"
                     "copy topscan.ous \"sub\\after.txt.lns\"\n");
    EXPECT_EQ(run.standardError, "Name mit Anf\x81hrungszeichen, Steuerzeichen oder \\ ausgelassen - " + withVictim(c.shown) + "\r\n");
    EXPECT_EQ(work.read("topscan.out"), "first of before\r\nfirst of after\r\n");
    EXPECT_EQ(work.read("a"), "outside a\r\n");
    EXPECT_EQ(work.read("b"), "outside b\r\n");
    EXPECT_EQ(work.read("outside.txt"), "outside the selected directory\r\n");
    EXPECT_EQ(victim.read("victim.txt"), "the victim's own\r\n");
    // Nothing new beside the files either: the work directory holds what it held, the scratch
    // files, sub and its two excerpts.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work.path()))
        names.push_back(std::filesystem::relative(entry.path(), work.path()).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "outside.txt", "sub", "sub/after.txt", "sub/after.txt.lns",
                                               "sub/before.txt", "sub/before.txt.lns", "topscan.ous", "topscan.out",
                                               "topscan.sng", "topscan.tmp"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victim.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostileListingTest,
    ::testing::Values(HostileLine{"QuoteRedirectionQuote", "a\">\"b", "a\">\"b"},
                      HostileLine{"QuoteRedirection", "a\">", "a\">"},
                      HostileLine{"QuoteAmpersand", "a\"&b", "a\"&b"},
                      HostileLine{"AbsoluteBackslashes", "\\abs\\path", "\\abs\\path"},
                      HostileLine{"AbsoluteToAVictim", "VICTIM/victim.txt\">", "VICTIM/victim.txt\">"},
                      HostileLine{"UpAndOut", "..\\outside.txt", "..\\outside.txt"},
                      HostileLine{"Up", "..", ".."},
                      HostileLine{"Here", ".", "."},
                      HostileLine{"Tab", "a\tb", "a?b"},
                      // A CR after a lone LF stays in the line by the DOS rules.
                      HostileLine{"LineFeedAndCarriageReturn", "a\n\rb", "a??b"},
                      HostileLine{"Escape", "a\x1b[2Jb", "a?[2Jb"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// With a listing of the file system's names, a file named to break out of the quotes is left out
// in the same way.
TEST_F(ListedNamesTest, AFileNamedToBreakOutOfTheQuotesIsLeftOut)
{
    work.write("plain.txt", "first of plain\r\n");
    work.write("nothing\">\"victim.txt", "hostile\r\n");
    work.write("victim.txt", "the victim's own\r\n");
    auto run = runTopscan(work, "*.txt", standInEnvironment());
    EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
    EXPECT_EQ(log(), "dir *.txt /b >topscan.tmp\n"
                     "copy \"plain.txt\" topscan.sng\n"
                     "copy \"victim.txt\" topscan.sng\n");
    EXPECT_EQ(work.read("victim.txt"), "the victim's own\r\n");
    EXPECT_EQ(run.standardError,
              "Name mit Anf\x81hrungszeichen, Steuerzeichen oder \\ ausgelassen - nothing\">\"victim.txt\r\n");
}

// An interpreter may list one name twice (two names its code page cannot tell apart come out
// alike): it is examined once, and the run ends incomplete.
TEST_F(ListedNamesTest, ANameListedTwiceIsExaminedOnce)
{
    tools.write("listing", "a.txt\r\nb.txt\r\na.txt\r\n");
    work.write("a.txt", "first of a\r\nsecond\r\n");
    work.write("b.txt", "first of b\r\n");
    auto run = runTopscan(work, "*.txt [2]", standInEnvironment({"TOPSCAN_LISTING=" + (tools / "listing")}));
    EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
    EXPECT_EQ(log(), "dir *.txt /b >topscan.tmp\n"
                     "copy \"a.txt\" topscan.sng\n"
                     "copy topscan.ous \"a.txt.lns\"\n"
                     "copy \"b.txt\" topscan.sng\n"
                     "copy topscan.ous \"b.txt.lns\"\n");
    EXPECT_EQ(work.read("topscan.out"), "first of a\r\nfirst of b\r\n");
    EXPECT_EQ(run.standardError, "Name doppelt aufgef\x81hrt, ausgelassen - a.txt\r\n");
}

}  // namespace
}  // namespace topscan::e2e
