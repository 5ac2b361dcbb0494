// The whole job, run as the user runs it: the built program in a fresh directory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

// Longer than the three lines TypicalRun asks for, so an excerpt that was not cut would show the
// fourth line.
const std::string fiveLines = "eins\r\nzwei\r\ndrei\r\nvier\r\nf\x81nf\r\n";

// Expects three "copied" lines from two files: one for the scratch copy of each file and one for
// the excerpt of A.TXT. The empty B.TXT is copied and then adds neither a summary line nor an
// excerpt.
TEST(ExtractionTest, TypicalRun)
{
    TemporaryDirectory dir;
    dir.write("A.TXT", fiveLines);
    dir.write("B.TXT", "");
    // The lower-case pattern has to find upper-case names: the listing matches without regard to
    // case and keeps the names as they are on disk.
    auto run = runTopscan(dir, "*.txt [3]");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, bannerBytes + copied + copied + copied);
    EXPECT_EQ(dir.read("topscan.out"), "eins\r\n");
    EXPECT_EQ(dir.read("A.TXT.lns"), "eins\r\nzwei\r\ndrei\r\n");
    EXPECT_FALSE(dir.exists("B.TXT.lns"));
    EXPECT_EQ(dir.read("topscan.tmp"), "A.TXT\r\nB.TXT\r\n");
    // The scratch copy holds the file copied last, here the empty B.TXT, while topscan.ous still
    // holds the excerpt of A.TXT because B.TXT never replaced it.
    EXPECT_EQ(dir.read("topscan.sng"), "");
    EXPECT_EQ(dir.read("topscan.ous"), "eins\r\nzwei\r\ndrei\r\n");
}

TEST(ExtractionTest, SelectionThatListsNothing)
{
    TemporaryDirectory dir;
    dir.write("A.TXT", fiveLines);
    auto run = runTopscan(dir, "*.xyz");
    EXPECT_EQ(run.exitCode, 2) << "a listing that matches nothing leaves the result incomplete";
    EXPECT_EQ(run.standardOutput, bannerBytes);
    // Reading an absent file gives "<missing>", as the count cases below rely on, so comparing
    // with "" also proves that the file was made.
    EXPECT_EQ(dir.read("topscan.out"), "");
    EXPECT_EQ(dir.read("topscan.tmp"), "");
    // The scratch copy is made per listed file; with an empty listing no copy command runs.
    EXPECT_FALSE(dir.exists("topscan.sng"));
}

struct CountCase {
    // Ends up as the last part of the generated test's name, so it must be unique in the list and
    // hold no blanks or punctuation.
    const char* name;
    std::string content;
    // The bracket as typed, appended after "f.txt "; empty for a run without a count.
    std::string count;
    std::string summary;
    std::string excerpt;  // "<missing>" when none is made
};

// GoogleTest finds this by the argument's namespace and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(LineCountTest, SummaryAndExcerpt)
{
    TemporaryDirectory dir;
    dir.write("f.txt", GetParam().content);
    auto run = runTopscan(dir, "f.txt " + GetParam().count);
    // A count that yields no excerpt, as with [1] or an empty file, is still a complete run and
    // ends with 0.
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), GetParam().summary);
    EXPECT_EQ(dir.read("f.txt.lns"), GetParam().excerpt);
}

const std::string threeLines = "a\r\nb\r\nc\r\n";

// An excerpt needs a count above 1, and a fraction is dropped: [2.5] gives two lines, and [1.5]
// gives an excerpt of one line where [1] gives none. A count beyond the end is no error; [5] on
// one line copies that line. A last line without an end gets CR LF, so "a\r\nb" becomes
// "a\r\nb\r\n". [1e30] is more than a 64-bit integer holds and must still stop at the end of the
// file.
INSTANTIATE_TEST_SUITE_P(
    Counts, LineCountTest,
    ::testing::Values(CountCase{"OneLineFive", "only\r\n", "[5]", "only\r\n", "only\r\n"},
                      CountCase{"ThreeLinesFive", threeLines, "[5]", "a\r\n", threeLines},
                      CountCase{"ThreeLinesTwo", threeLines, "[2]", "a\r\n", "a\r\nb\r\n"},
                      CountCase{"ThreeLinesTwoAndAHalf", threeLines, "[2.5]", "a\r\n", "a\r\nb\r\n"},
                      CountCase{"OneAndAHalf", threeLines, "[1.5]", "a\r\n", "a\r\n"},
                      CountCase{"One", threeLines, "[1]", "a\r\n", "<missing>"},
                      CountCase{"NoCount", threeLines, "", "a\r\n", "<missing>"},
                      CountCase{"EmptyFile", "", "[5]", "", "<missing>"},
                      CountCase{"EmptyFirstLine", "\r\nzwei\r\n", "[2]", "\r\n", "\r\nzwei\r\n"},
                      CountCase{"LastLineWithoutEnd", "a\r\nb", "[9]", "a\r\n", "a\r\nb\r\n"},
                      CountCase{"HugeCountStopsAtTheEnd", threeLines, "[1e30]", "a\r\n", threeLines}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Unlike [1], which is taken off the selection and ends with 0, a count of zero or less stays in
// it as a second word. The first word still finds a.txt, so the summary is filled although the
// exit code is 2.
TEST(ExtractionTest, CountThatDoesNotCutKeepsTheBracketInTheSelection)
{
    for (std::string count : {"[0]", "[-3]"}) {
        TemporaryDirectory dir;
        dir.write("a.txt", threeLines);
        auto run = runTopscan(dir, "*.txt " + count);
        EXPECT_EQ(run.exitCode, 2) << "the bracket matches nothing";
        EXPECT_EQ(dir.read("topscan.out"), "a\r\n") << "the bracket is one more pattern that matches nothing";
        EXPECT_FALSE(dir.exists("a.txt.lns"));
        // Without a count no excerpt is begun, so not even its scratch file appears.
        EXPECT_FALSE(dir.exists("topscan.ous"));
    }
}

// The name is used twice, for the copy into the scratch file and for the excerpt's place beside
// the source; quotes lost in either would split it at the blank.
TEST(ExtractionTest, NameWithBlanksReachesBothCopies)
{
    TemporaryDirectory dir;
    dir.write("my file.txt", threeLines);
    auto run = runTopscan(dir, "\"my file.txt\" [2]");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.read("topscan.out"), "a\r\n");
    EXPECT_EQ(dir.read("my file.txt.lns"), "a\r\nb\r\n");
}

TEST(ExtractionTest, SelectionInASubdirectory)
{
    TemporaryDirectory dir;
    dir.write("docs/one.txt", "first of one\r\nsecond\r\n");
    // No CR ends this line, so the LF counts as part of it and the program adds its own CR LF:
    // "first of two\n\r\n" in the summary and in the excerpt.
    dir.write("docs/two.txt", "first of two\n");
    // A decoy in the current directory: its line would show in the summary if the names from the
    // listing lost their directory.
    dir.write("top.txt", "not selected\r\n");
    auto run = runTopscan(dir, "docs/*.txt [2]");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.read("topscan.out"), "first of one\r\nfirst of two\n\r\n");
    EXPECT_EQ(dir.read("docs/one.txt.lns"), "first of one\r\nsecond\r\n");
    EXPECT_EQ(dir.read("docs/two.txt.lns"), "first of two\n\r\n");
}

// TopScan sets no limit of its own on a command for the bundled interpreter, in this process or
// as the child: a long name, and a long absolute path, are examined as any other.
TEST(ExtractionTest, LongNamesAndPathsAreExamined)
{
    TemporaryDirectory elsewhere;
    std::string deep = (elsewhere.path() / "d").string();
    // Every step adds 201 characters, so the path ends between 3000 and 3200 long. With
    // "/deep.txt.lns" behind it, it stays under Linux's limit of 4096 for a path, and each part
    // stays under the usual 255 for a name.
    while (deep.size() < 3000)
        deep += "/" + std::string(200, 'p');
    std::filesystem::create_directories(deep);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a run reads it.
    std::ofstream(deep + "/deep.txt", std::ios::binary) << "first of deep\r\nsecond\r\n";
    // 1 + 195 + 4 = 200 characters; the excerpt's name adds four more and still fits the usual
    // limit of 255.
    const std::string longName = "b" + std::string(195, 'x') + ".txt";
    ASSERT_EQ(longName.size(), 200u);
    for (const auto& environment : {withoutComspec(), withoutComspec({"COMSPEC=" + topscanCmd})}) {
        TemporaryDirectory dir;
        dir.write("a.txt", "line of a\r\nsecond\r\n");
        dir.write(longName, "line of b\r\nsecond\r\n");
        auto run = runTopscan(dir, "*.txt [2]", environment);
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "line of a\r\nline of b\r\n");
        EXPECT_EQ(dir.read(longName + ".lns"), "line of b\r\nsecond\r\n");

        // The deep directory is shared by both passes, so the excerpt of the first must go or it
        // could satisfy the check of the second. On the first pass there is nothing to remove,
        // which is no error.
        std::filesystem::remove(deep + "/deep.txt.lns");
        // Path and count go as two arguments here, where runTopscan passes them as one. The run's
        // directory is not the selection's: the summary stays in the former, the excerpt lands
        // beside its source.
        auto absolute = testing::runIn(dir.path(), {topscan, deep + "/deep.txt", "[2]"}, environment);
        EXPECT_EQ(absolute.exitCode, 0) << absolute.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "first of deep\r\n");
        EXPECT_EQ(testing::readFile(deep + "/deep.txt.lns"), "first of deep\r\nsecond\r\n");
    }
}

// Beyond the longest text the listing command is refused before anything changes.
TEST(ExtractionTest, ACommandBeyondTheLongestTextFailsBeforeAnythingChanges)
{
    // The fixed part of the command, with its two blanks around an empty selection, takes 20
    // characters, which leaves 32747 for the selection. One more makes a command of 32768 and is
    // refused.
    const std::size_t longest = 32767 - std::string("dir  /b >topscan.tmp").size();
    for (const auto& environment : {withoutComspec(), withoutComspec({"COMSPEC=" + topscanCmd})}) {
        TemporaryDirectory dir;
        // Planted so that a run which deletes or empties its scratch files before checking the
        // length is caught.
        dir.write("topscan.sng", "an earlier copy\r\n");
        dir.write("topscan.tmp", "an earlier listing\r\n");
        auto run = runTopscan(dir, std::string(longest + 1, 'a'), environment);
        EXPECT_EQ(run.exitCode, 5);
        EXPECT_NE(run.standardOutput.find("Unzul\x84ssiger Funktionsaufruf in Zeile"), std::string::npos);
        EXPECT_EQ(dir.read("topscan.tmp"), "an earlier listing\r\n");
        EXPECT_EQ(dir.read("topscan.sng"), "an earlier copy\r\n");
        EXPECT_FALSE(dir.exists("topscan.out"));

        // The other side of the limit: a selection of exactly 32747 characters is accepted, which
        // pins the boundary to one character.
        TemporaryDirectory fits;
        auto ok = runTopscan(fits, std::string(longest, 'a'), environment);
        EXPECT_EQ(ok.exitCode, 2) << "it runs, and matches nothing";
    }
}

TEST(ExtractionTest, ScratchCopyStartingWithEndMarkIsFailure62)
{
    TemporaryDirectory dir;
    // The literal is split because "a" is a hex digit and would be read into the escape. The file
    // is not empty, yet its first byte already reads as the end, so asking for a first line fails
    // where an empty file is passed over.
    dir.write("a.txt", "\x1A" "after the mark\r\n");
    dir.write("topscan.ous", "excerpt of an earlier run\r\n");
    auto run = runTopscan(dir, "a.txt [3]");
    EXPECT_EQ(run.exitCode, 62);
    EXPECT_NE(run.standardOutput.find("Eingabe nach Dateiende in Zeile"), std::string::npos);
    EXPECT_EQ(dir.read("topscan.ous"), "") << "emptied before the first read";
}

TEST(ExtractionTest, AShorterExcerptLeavesNoBytesOfTheLongerOneBefore)
{
    // The excerpt scratch file is reused from file to file: what a long excerpt wrote must not
    // show behind a short one, nor behind a longer excerpt of an earlier run.
    TemporaryDirectory dir;
    dir.write("a.txt", "a long first line of a\r\nand its second line\r\nthird\r\n");
    dir.write("b.txt", "b\r\n");
    // 2002 bytes, longer than both excerpts, so a file that was overwritten in place without being
    // cut would keep a tail of x.
    dir.write("topscan.ous", std::string(2000, 'x') + "\r\n");
    auto run = runTopscan(dir, "*.txt [5]");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.read("a.txt.lns"), "a long first line of a\r\nand its second line\r\nthird\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "b\r\n");
    EXPECT_EQ(dir.read("topscan.ous"), "b\r\n");
}

TEST(ExtractionTest, OwnFilesOfEarlierRunsAreNotExamined)
{
    // The second and third listings also hold the scratch files and a.txt.lns, made by the first
    // run: neither is examined, so every rerun gives the first run's result.
    TemporaryDirectory dir;
    dir.write("a.txt", "line of a\r\nsecond\r\n");
    // Ends like an excerpt but has no source "b" beside it, so it is examined as an ordinary file
    // and gets an excerpt b.lns.lns. From the next run on, that one has its source and is passed
    // over.
    dir.write("b.lns", "not an excerpt: there is no b\r\n");
    // Both ways of running share the directory, so the child's first run already finds the files
    // left by three runs in process.
    for (const char* environment : {"in process", "child"}) {
        const auto variables = std::string(environment) == "child" ? withoutComspec({"COMSPEC=" + topscanCmd})
                                                                    : withoutComspec();
        for (int run = 1; run <= 3; ++run) {
            auto result = runTopscan(dir, "*.* [2]", variables);
            EXPECT_EQ(result.exitCode, 0) << environment << " run " << run << "\n" << result.standardOutput;
            EXPECT_EQ(dir.read("topscan.out"), "line of a\r\nnot an excerpt: there is no b\r\n")
                << environment << " run " << run;
            EXPECT_EQ(dir.read("a.txt.lns"), "line of a\r\nsecond\r\n");
            EXPECT_FALSE(dir.exists("a.txt.lns.lns")) << environment << " run " << run;
        }
        // Shows that the program's own files really were listed, and so were passed over while the
        // listing was examined rather than missed by the pattern.
        EXPECT_EQ(dir.read("topscan.tmp"), "a.txt\r\na.txt.lns\r\nb.lns\r\nb.lns.lns\r\ntopscan.ous\r\ntopscan.out\r\n"
                                           "topscan.sng\r\ntopscan.tmp\r\n");
    }
}

TEST(ExtractionTest, SelectionThatWouldChangeTheCommandIsFailure64)
{
    // Characters that would chain, pipe or redirect the listing command, a line break, and quotes
    // left open: the last selection has three.
    for (std::string selection : {"*.txt & rm x", "a|b", "*.txt >x", "<in", "a\nb", "\"*.txt", "a\"b\"c\" [2]"}) {
        TemporaryDirectory dir;
        // The file that "rm x" would delete and ">x" would empty, so its content shows whether
        // either took effect.
        dir.write("x", "keep\r\n");
        auto run = runTopscan(dir, selection);
        EXPECT_EQ(run.exitCode, 64) << selection;
        EXPECT_NE(run.standardOutput.find("Unzul\x84ssiger Dateiname in Zeile"), std::string::npos);
        EXPECT_FALSE(dir.exists("topscan.tmp")) << selection;
        EXPECT_EQ(dir.read("x"), "keep\r\n");
    }
    // Between balanced quotes the "&" is part of a name, and the selection is accepted.
    TemporaryDirectory quoted;
    quoted.write("a&b.txt", "inside quotes\r\n");
    EXPECT_EQ(runTopscan(quoted, "\"a&b.txt\"").exitCode, 0);
    EXPECT_EQ(quoted.read("topscan.out"), "inside quotes\r\n");
}

TEST(ExtractionTest, UnbalancedQuoteNeverReachesTheInterpreter)
{
    // Left open, the quote would take the listing's redirection in, and the run would go on with
    // the listing an earlier run left.
    TemporaryDirectory dir;
    // The leftover names a file that exists: a run that went on with it would write old.txt's line
    // into a summary and look successful.
    dir.write("topscan.tmp", "old.txt\r\n");
    dir.write("old.txt", "line of an earlier selection\r\n");
    auto run = runTopscan(dir, "\"a.txt [2]");
    EXPECT_EQ(run.exitCode, 64);
    // The address is given as text, so this pins the printed value itself instead of deriving it
    // from the statement.
    EXPECT_EQ(run.standardOutput, bannerBytes + report("Unzul\x84ssiger Dateiname", "0F3A:010C"));
    EXPECT_EQ(dir.read("topscan.tmp"), "old.txt\r\n");
    EXPECT_FALSE(dir.exists("topscan.out"));
    EXPECT_FALSE(dir.exists("topscan.sng"));
}

// What different real files give: CR LF and CR ends give the first line, LF-only files and binary
// content everything up to the first lone CR, end mark or end, with NUL bytes dropped.
TEST(ExtractionTest, RealWorldFiles)
{
    // The leading digits fix the order of the listing, and with it the order of the lines in the
    // summary.
    TemporaryDirectory dir;
    dir.write("1-dos.txt", "Title\r\nbody\r\n");
    dir.write("2-unix.txt", "one\ntwo\nthree\n");
    dir.write("3-mac.txt", "old\rmac\r");
    // The explicit length keeps the two NUL bytes, at which a plain literal would end. The line
    // runs to the 0x1A: the NULs are dropped and nothing behind the mark is read, so [2] still
    // gives one line.
    dir.write("4-binary.txt", std::string("\x7F" "ELF\x02\x01\x00\x00\x1A tail", 13));
    dir.write("5-utf8.txt", "Gr\xC3\xBC\xC3\x9F" "e\r\n");
    // A CR right after an LF does not end the line, so the first line is "a\n\rb" and the second
    // is "c".
    dir.write("6-lfcr.txt", "a\n\rb\r\nc\r\n");
    auto run = runTopscan(dir, "*.txt [2]");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.read("topscan.out"),
              "Title\r\none\ntwo\nthree\n\r\nold\r\n\x7F" "ELF\x02\x01\r\nGr\xC3\xBC\xC3\x9F" "e\r\na\n\rb\r\n");
    // Ends are written as CR LF whatever the source used.
    EXPECT_EQ(dir.read("3-mac.txt.lns"), "old\r\nmac\r\n");
    EXPECT_EQ(dir.read("4-binary.txt.lns"), "\x7F" "ELF\x02\x01\r\n");
    EXPECT_EQ(dir.read("6-lfcr.txt.lns"), "a\n\rb\r\nc\r\n");
}

// A file's length is no signed 32-bit number here: one of exactly 4 GiB is examined like any
// other (made sparse, so that it takes no room). Names beginning with a dot are
// hidden from "*" and "*.*" and found by name.
TEST(ExtractionTest, AFileOfFourGibibytesAndHiddenNames)
{
    for (const auto& environment : {withoutComspec(), withoutComspec({"COMSPEC=" + topscanCmd})}) {
        TemporaryDirectory dir;
        dir.write("big.txt", "first of big\r\nsecond\r\n");
        // 4 << 30 is 2^32, whose low 32 bits are all zero: a length kept in 32 bits would make
        // this file look empty and leave it out. The wide type is needed because the shift would
        // overflow an int.
        std::filesystem::resize_file(dir.path() / "big.txt", std::uintmax_t{4} << 30);
        dir.write(".hidden.txt", "first of hidden\r\n");
        auto run = runTopscan(dir, "*.* [2]", environment);
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "first of big\r\n");
        EXPECT_EQ(dir.read("big.txt.lns"), "first of big\r\nsecond\r\n");
        EXPECT_FALSE(dir.exists(".hidden.txt.lns"));
        std::filesystem::remove(dir.path() / "topscan.sng");  // 4 GiB of holes

        auto hidden = runTopscan(dir, ".hidden.txt [2]", environment);
        EXPECT_EQ(hidden.exitCode, 0) << hidden.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "first of hidden\r\n");
    }
}

// A run that reaches the listing leaves the summary with its time, also an empty summary that
// was empty before.
TEST(ExtractionTest, TheSummaryCarriesTheTimeOfTheRun)
{
    for (const auto& environment : {withoutComspec(), withoutComspec({"COMSPEC=" + topscanCmd})}) {
        // With nothing there before and nothing selected, the content stays the same, so the time
        // alone shows that the summary was renewed.
        for (const char* before : {"", "an earlier summary\r\n"}) {
            TemporaryDirectory dir;
            dir.write("topscan.out", before);
            const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
            // Has to follow the write above, which would set the time to now again.
            std::filesystem::last_write_time(dir.path() / "topscan.out", old);
            auto run = runTopscan(dir, "*.xyz", environment);
            EXPECT_EQ(run.exitCode, 2) << run.standardOutput;
            EXPECT_EQ(dir.read("topscan.out"), "");
            // A day's margin on a time set a year back: small differences between clock and file
            // system cannot decide the result.
            EXPECT_GT(std::filesystem::last_write_time(dir.path() / "topscan.out"), old + std::chrono::hours(24))
                << "summary before: \"" << before << "\"";
        }
    }
}

}  // namespace
}  // namespace topscan::e2e
