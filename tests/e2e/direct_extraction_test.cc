// With the bundled interpreter in this process the program reads each listed file itself and
// writes its excerpt straight to its place; with a child interpreter every copy is made. Both
// must leave every byte the same: standard output, the exit code, and every file of the
// directory with its mode, the scratch files included, after a normal end and after a failure.
// Breaks are held at chosen calls (strace), and the system calls per file are counted.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "support/small_file_system.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;
using Files = std::map<std::string, std::string>;
using namespace std::string_literals;

const std::string interrupted = "*Unterbrochen*";

std::vector<std::string> withChild()
{
    return testing::environmentWith({"COMSPEC=" + topscanCmd, "LANG=C", "LC_ALL"});
}

void writeFiles(const TemporaryDirectory& dir, const Files& files)
{
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        dir.write(name, bytes);
    }
}

// Every regular file under the directory written back to the disk: a page still under writeback may
// be locked when the run reads it, and a read from the page cache only then answers EAGAIN as if
// the file were not there, which starts the reading ahead that these tests count or rule out.
void settleFiles(const TemporaryDirectory& dir)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file())
            continue;
        const int descriptor = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(descriptor, 0) << entry.path();
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// Every file under the directory: its bytes, its mode, or where a link points.
std::string snapshot(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(entry.path(), dir).string();
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::ostringstream described;
        described << std::oct << (status.st_mode & 07777) << " ";
        if (entry.is_symlink())
            described << "-> " << std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            described << testing::readFile(entry.path());
        else
            described << "(directory)";
        entries[name] = described.str();
    }
    std::string all;
    for (const auto& [name, described] : entries)
        all += "== " + name + " " + described + "\n";
    return all;
}

std::string snapshot(const TemporaryDirectory& dir)
{
    return snapshot(dir.path());
}

// Bytes below 32 and above 126 as <N>.
std::string visible(const std::string& bytes)
{
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 32 || byte > 126 ? "<" + std::to_string(byte) + ">" : std::string(1, c);
    }
    return shown;
}

// Two snapshots that differ are told apart by the entry where they first differ, and where in
// it: the snapshots of large files are too long to show whole, or to compare line by line.
void expectSameSnapshot(const std::string& got, const std::string& expected, int round)
{
    if (got == expected)
        return;
    const std::size_t offset =
        static_cast<std::size_t>(std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
    const std::size_t entry = offset == 0 ? 0 : got.rfind("== ", offset - 1);
    const std::size_t start = entry == std::string::npos ? 0 : entry;
    auto shown = [&](const std::string& text) {
        return visible(text.substr(start, std::min<std::size_t>(offset - start, 60))) + " | " +
               visible(text.substr(offset, 60));
    };
    ADD_FAILURE() << "run " << round << ": the files differ at byte " << offset << "\n  in this process: " << shown(got)
                  << "\n  with the copies:  " << shown(expected);
}

struct DirectCase {
    const char* name;
    Files files;
    std::string selection;  // without the count
    std::vector<std::string> counts;
    Files changedBeforeRerun;  // written between the two runs; the run is made twice when set
    std::map<std::string, ::mode_t> modes = {};  // given to files after they are written
    ::mode_t umask = 022;                        // the runs' file creation mask
};

// The runs' file creation mask, for as long as it lives.
class CreationMask {
public:
    explicit CreationMask(::mode_t mask) : before_(::umask(mask)) {}
    ~CreationMask() { ::umask(before_); }
    CreationMask(const CreationMask&) = delete;
    CreationMask& operator=(const CreationMask&) = delete;

private:
    ::mode_t before_;
};

void PrintTo(const DirectCase& c, std::ostream* out)
{
    *out << c.name;
}

const Files everyKindOfLine = {
    {"a.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n"},
    {"b.txt", ""},
    {"c.txt", "cr\ronly\rlines\r"},
    {"d.txt", "unix\nlines\nonly\n"},
    {"e.txt", "lf\n\rcr\r\nx\0y\r\nnul\n\0\rend\x1a after the mark\r\n"s},
    {"f.txt", "no line end at all"},
    {"g.txt", "\r\n\r\n\r\n"},
    {"h.txt", "lf cr\n\r\n\rtwo\r\r\n"},
};

class DirectExtractionTest : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DirectExtractionTest, InThisProcessEveryByteIsWhatTheCopiesLeave)
{
    const DirectCase& c = GetParam();
    for (const std::string options : {"", "--unix "}) {
        for (const std::string& count : c.counts) {
            SCOPED_TRACE(options + c.selection + " " + count);
            TemporaryDirectory inProcess, child;
            writeFiles(inProcess, c.files);
            writeFiles(child, c.files);
            for (const auto& [name, mode] : c.modes) {
                ::chmod((inProcess.path() / name).c_str(), mode);
                ::chmod((child.path() / name).c_str(), mode);
            }
            const CreationMask mask(c.umask);
            const int runs = c.changedBeforeRerun.empty() ? 1 : 2;
            for (int round = 0; round < runs; ++round) {
                if (round == 1) {
                    writeFiles(inProcess, c.changedBeforeRerun);
                    writeFiles(child, c.changedBeforeRerun);
                }
                const std::string arguments = c.selection + " " + count;
                auto direct = testing::runIn(inProcess.path(), {topscan, options + arguments}, withoutComspec());
                auto copies = testing::runIn(child.path(), {topscan, options + arguments}, withChild());
                EXPECT_EQ(direct.exitCode, copies.exitCode) << "run " << round;
                EXPECT_EQ(direct.standardOutput, copies.standardOutput) << "run " << round;
                EXPECT_EQ(direct.standardError, copies.standardError) << "run " << round;
                expectSameSnapshot(snapshot(inProcess), snapshot(child), round);
            }
        }
    }
}

std::string linesOf(const std::string& prefix, int count)
{
    std::string bytes;
    for (int line = 1; line <= count; ++line)
        bytes += prefix + " line " + std::to_string(line) + "\r\n";
    return bytes;
}

// Past 64 KiB a file's lines are copied from its scratch copy in runs of many lines. A file of
// `lines` CR LF lines of about 60 bytes each, numbered from `first`.
std::string numberedLines(int lines, int first = 1)
{
    std::string bytes;
    for (int line = first; line < first + lines; ++line)
        bytes += "line " + std::to_string(line) + " of a file read in runs of many lines\r\n";
    return bytes;
}

// Every kind of line end, a NUL, an LF CR and a CR after a stored LF, each with its first byte at
// the last byte of every 64 KiB past the first 512 bytes and at the byte before, so that they
// fall on the places where the file is handed over in runs, whatever their size.
std::string lineEndsAtRunBoundaries()
{
    const std::string kinds[] = {"\r\n", "\r", "\n\r", "\n\n\r", "\0\r\n"s, "\r\0\n"s, "\r\r\n", "\n"};
    std::string bytes = "first\r\n";
    for (std::size_t boundary = 1; boundary <= 12; ++boundary) {
        const std::size_t at = 512 + boundary * 65536 - 1 - boundary % 2;
        while (bytes.size() < at - 40)
            bytes += "filling line " + std::to_string(bytes.size()) + "\r\n";
        bytes += std::string(at - bytes.size(), 'y');
        bytes += kinds[boundary % 8];
    }
    return bytes + "last line without an end";
}

INSTANTIATE_TEST_SUITE_P(
    LargeFiles, DirectExtractionTest,
    ::testing::Values(
        DirectCase{"JustOver64KiB",
                   {{"a.txt", "a1\r\na2\r\n"}, {"b.txt", numberedLines(65537 / 58 + 1).substr(0, 65537)}},
                   "*.txt",
                   {"[2]", "[1000]", "[1e30]"},
                   {}},
        // A count beyond the file's lines, one within them, and the count that stops counting.
        DirectCase{"ManyLines", {{"b.txt", numberedLines(12000)}}, "b.txt", {"[3]", "[11999]", "[12001]", "[2e7]"}, {}},
        DirectCase{"LineEndsAtRunBoundaries", {{"b.txt", lineEndsAtRunBoundaries()}}, "b.txt", {"[5000]", "[1e30]"}, {}},
        // Lines of LF alone: one line too long under the DOS rules, many under the Unix ones.
        DirectCase{"UnixLines", {{"b.txt", std::string(100000, 'u') + "\n" + std::string(40, 'v') + "\n"}, {"c.txt", ""}},
                   "*.txt",
                   {"[2]", "[3]"},
                   {}},
        DirectCase{"NulsAndAnEndMarkPast64KiB",
                   {{"b.txt", numberedLines(1200) + "nul \0 in\0 a line\r\n\0\r\nbefore the mark\x1a" + numberedLines(10)},
                    {"c.txt", numberedLines(1200) + "\x1a"}},
                   "*.txt",
                   {"[1199]", "[1202]", "[1e30]"},
                   {}},
        // Failure 5 at the line too long, after the lines before it; not when the count stops first.
        DirectCase{"ALineTooLongPast64KiB",
                   {{"a.txt", "a1\r\n"}, {"b.txt", numberedLines(1200) + std::string(32767, 'l') + "\r\n" + numberedLines(5)},
                    {"c.txt", "c1\r\n"}},
                   "*.txt",
                   {"[1200]", "[1201]", "[1e30]"},
                   {}},
        DirectCase{"TheLongestLinePast64KiB",
                   {{"b.txt", numberedLines(1200) + std::string(32766, 'l') + "\r" + numberedLines(5)}},
                   "*.txt",
                   {"[1e30]"},
                   {}},
        // The excerpts of the run before are there: replaced where they changed, and where not.
        DirectCase{"ARerunOverLargeExcerpts",
                   {{"a.txt", numberedLines(2000)}, {"b.txt", numberedLines(3000)}},
                   "*.txt",
                   {"[1500]", "[1e30]"},
                   {{"b.txt", numberedLines(3000, 7)}},
                   {{"a.txt", 0640}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectExtractionTest,
    ::testing::Values(
        DirectCase{"EveryKindOfLine", everyKindOfLine, "*.txt", {"", "[2]", "[5]", "[2.5]", "[1.5]", "[1e30]"}, {}},
        // The scratch copy ends empty, the excerpt file with the file before.
        DirectCase{"AnEmptyLastFile", {{"a.txt", "a1\r\na2\r\n"}, {"z.txt", ""}}, "*.txt", {"[1]", "[3]"}, {}},
        // Beyond 64 KiB a file goes the copies' way between files that do not.
        DirectCase{"AFileBeyond64KiB",
                   {{"a.txt", "a1\r\na2\r\n"}, {"b.txt", linesOf("b", 6000)}, {"c.txt", "c1\r\nc2\r\n"}},
                   "*.txt",
                   {"[1]", "[3]", "[100000]"},
                   {}},
        // Failure 62 at b's first line, failure 5 at its too long line: what the end leaves.
        DirectCase{"AFirstByte26", {{"a.txt", "a1\r\n"}, {"b.txt", "\x1arest\r\n"}, {"c.txt", "c1\r\n"}},
                   "*.txt", {"[1]", "[2]"}, {}},
        DirectCase{"ALineTooLong",
                   {{"a.txt", "a1\r\na2\r\n"}, {"b.txt", std::string(40000, 'b') + "\r\n"}, {"c.txt", "c1\r\n"}},
                   "*.txt",
                   {"[1]", "[2]"},
                   {}},
        // A rerun: an unchanged excerpt is kept, a changed one replaced (also by one of the same
        // length).
        DirectCase{"ARerun",
                   {{"a.txt", "a1\r\na2\r\na3\r\n"}, {"b.txt", "b1\r\nb2\r\n"}, {"c.txt", "c1\r\n"},
                    {"d.txt", "d1\r\n"}},
                   "*.txt",
                   {"[2]", "[5]"},
                   {{"b.txt", "b1 changed\r\nb2\r\n"}, {"c.txt", "c1\r\nc2 more\r\n"}, {"d.txt", "D1\r\n"}}},
        // Modes as cp gives them, under two masks: the scratch copy follows its source, an
        // excerpt the excerpt file, a kept excerpt is given them too.
        DirectCase{"Modes",
                   {{"a.txt", "a1\r\na2\r\n"}, {"b.txt", "b1\r\n"}, {"c.txt", "c1\r\n"}, {"c.txt.lns", "c1\r\n"},
                    {"topscan.ous", "earlier\r\n"}},
                   "*.txt",
                   {"[1]", "[2]"},
                   {{"b.txt", "b1 again\r\n"}},
                   {{"a.txt", 0640}, {"b.txt", 0600}, {"c.txt", 0604}, {"c.txt.lns", 0666}, {"topscan.ous", 0640}}},
        DirectCase{"ModesUnderAStrictMask",
                   {{"a.txt", "a1\r\na2\r\n"}, {"b.txt", "b1\r\n"}},
                   "*.txt",
                   {"[1]", "[2]"},
                   {{"a.txt", "a1 again\r\n"}},
                   {{"a.txt", 0644}, {"b.txt", 0640}},
                   077},
        // Each line after its file's name, empty files' names too.
        DirectCase{"NamedLines", everyKindOfLine, "--names *.txt", {"[1]", "[3]"}, {}},
        // Several words, each listed in its own directory; a decoy of the same name here.
        DirectCase{"WordsInDirectories",
                   {{"sub/a.txt", "sub a1\r\nsub a2\r\n"}, {"sub/b.txt", "sub b1\r\n"}, {"other/c.txt", "other c1\r\n"},
                    {"a.txt", "decoy\r\n"}},
                   "sub/*.txt other/c.txt",
                   {"[1]", "[2]"},
                   {}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A listing long enough that its files are read ahead of their turn on helper threads. Among them
// the excerpt of an earlier file, which the run writes before its turn comes, files of the
// program's own names, an empty one, one past 64 KiB, and, near the end, one whose first byte
// ends the run with a failure while files after it are read ahead.
Files longListing(const std::string& stale, bool failingNearTheEnd)
{
    Files files;
    int index = 0;
    for (int round = 0; round < 25; ++round) {
        for (const auto& [name, bytes] : everyKindOfLine)
            files[std::to_string(100 + index++) + name] = bytes + std::to_string(round) + "\r\n";
    }
    files["150b.txt"] = "m1\r\nm2\r\nm3\r\n";
    files["150b.txt.lns"] = stale;
    files["151.txt"] = linesOf("long", 6000);
    files["TOPSCAN.LNS"] = "own name in capitals\r\n";
    files["topscan.ous"] = "earlier excerpt\r\n";
    if (failingNearTheEnd)
        files["290z.txt"] = "\x1a" "after the mark\r\n";
    return files;
}

// Long listings in several directories, each listed by a word of its own.
Files longListingsInDirectories(const std::vector<std::string>& directories)
{
    Files files;
    for (const std::string& directory : directories) {
        for (int index = 100; index < 300; ++index)
            files[directory + "/" + std::to_string(index) + ".txt"] = directory + " " + std::to_string(index) + "\r\nnext\r\n";
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    LongListings, DirectExtractionTest,
    ::testing::Values(
        DirectCase{"ReadAhead", longListing("stale excerpt\r\n", false), "*", {"[1]", "[3]"},
                   {{"120b.txt", ""}, {"121c.txt", "changed\r\n"}, {"150b.txt.lns", "m1\r\nm2\r\nm3\r\n"}},
                   {{"110c.txt", 0600}, {"111d.txt", 0640}}},
        DirectCase{"ReadAheadWhenAFailureEndsTheRun", longListing("m1\r\nm2\r\nm3\r\n", true), "*.txt",
                   {"[1]", "[2]"}, {}},
        // Each word's reading ahead ends with its files, before the next word's listing.
        DirectCase{"ReadAheadWordByWord", longListingsInDirectories({"a", "b", "c"}), "a/*.txt b/*.txt c/1*", {"[1]", "[2]"},
                   {}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The link is made by the test itself: the table's files are plain ones.
TEST(DirectExtractionLinkTest, ALinkAtAnExcerptsNameIsReplacedAsTheCopyReplacesIt)
{
    TemporaryDirectory inProcess, child;
    for (const TemporaryDirectory* dir : {&inProcess, &child}) {
        dir->write("a.txt", "a1\r\na2\r\n");
        dir->write("elsewhere", "untouched\r\n");
        std::filesystem::create_symlink("elsewhere", dir->path() / "a.txt.lns");
    }
    auto direct = testing::runIn(inProcess.path(), {topscan, "a.txt [2]"}, withoutComspec());
    auto copies = testing::runIn(child.path(), {topscan, "a.txt [2]"}, withChild());
    EXPECT_EQ(direct.exitCode, copies.exitCode);
    EXPECT_EQ(direct.standardOutput, copies.standardOutput);
    EXPECT_EQ(snapshot(inProcess), snapshot(child));
    EXPECT_EQ(inProcess.read("elsewhere"), "untouched\r\n");
    EXPECT_EQ(inProcess.read("a.txt.lns"), "a1\r\na2\r\n");
}

// --- held at chosen calls --------------------------------------------------------------------

class HeldRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        strace = programOnPath("strace");
        if (strace.empty() || std::system((strace + " -f -qq -o /dev/null true >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "strace cannot trace programs here";
    }
    void writeFixture(const TemporaryDirectory& dir) const
    {
        dir.write("a.txt", "a1\r\na2\r\na3\r\n");
        dir.write("b.txt", "b1\r\nb2\r\n");
        dir.write("c.txt", "c1\r\nc2\r\n");
    }
    // A run of "*.txt [2]" with strace injecting `injection` into the calls on `path`.
    testing::ProgramResult runInjected(const TemporaryDirectory& dir, const std::string& path,
                                       const std::string& injection, const std::vector<std::string>& environment)
    {
        const std::string full = std::filesystem::canonical(dir.path()).string() + "/" + path;
        return testing::runIn(dir.path(),
                              {strace, "-f", "-qq", "-o", "/dev/null", "-P", path, "-P", full, "-e", injection,
                               topscan, "*.txt [2]"},
                              environment, "", testing::ProcessGroup::own);
    }
    std::string strace;
};

// The break comes as b's excerpt is named: the excerpt is made, and the run ends at the next step,
// before b's summary line, with the scratch files holding b's copy and b's excerpt, as the copies
// would have left them.
TEST_F(HeldRunTest, ABreakAfterAFileLeavesItsScratchCopyAndExcerpt)
{
    TemporaryDirectory dir;
    writeFixture(dir);
    auto run = runInjected(dir, "b.txt.lns", "inject=linkat:signal=SIGINT:when=1", tracedEnvironment());
    EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, bannerBytes + copied + copied + copied + copied + interrupted);
    EXPECT_EQ(dir.read("topscan.out"), "a1\r\n");
    EXPECT_EQ(dir.read("b.txt.lns"), "b1\r\nb2\r\n");
    EXPECT_EQ(dir.read("topscan.sng"), "b1\r\nb2\r\n");
    EXPECT_EQ(dir.read("topscan.ous"), "b1\r\nb2\r\n");
    EXPECT_FALSE(dir.exists("c.txt.lns"));
}

// The same in a listing long enough that the files after b are read ahead on helper threads while
// the break comes: the run ends at the same step, and the readers with it.
TEST_F(HeldRunTest, ABreakInALongListingLeavesWhatItLeavesInAShortOne)
{
    TemporaryDirectory dir;
    std::string summary;
    std::string output = bannerBytes;
    for (int index = 100; index < 300; ++index) {
        const std::string name = std::to_string(index);
        dir.write(name + ".txt", name + " first\r\n" + name + " second\r\n");
        if (index < 150) {
            summary += name + " first\r\n";
            output += copied + copied;
        }
    }
    auto run = runInjected(dir, "150.txt.lns", "inject=linkat:signal=SIGINT:when=1", tracedEnvironment());
    EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, output + copied + copied + interrupted);
    EXPECT_EQ(dir.read("topscan.out"), summary);
    EXPECT_EQ(dir.read("150.txt.lns"), "150 first\r\n150 second\r\n");
    EXPECT_EQ(dir.read("topscan.sng"), "150 first\r\n150 second\r\n");
    EXPECT_FALSE(dir.exists("151.txt.lns"));
}

// The break comes as c is opened: c is left to the copy command, which finds the scratch files as
// the copies left them, and the run ends at the next step without c's excerpt.
TEST_F(HeldRunTest, ABreakAsAFileIsOpenedLeavesItToTheCopy)
{
    TemporaryDirectory dir;
    writeFixture(dir);
    auto run = runInjected(dir, "c.txt", "inject=openat:signal=SIGINT:when=1", tracedEnvironment());
    EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
    EXPECT_TRUE(run.standardOutput.starts_with(bannerBytes + copied + copied + copied + copied))
        << run.standardOutput;
    EXPECT_TRUE(run.standardOutput.ends_with(interrupted)) << run.standardOutput;
    EXPECT_EQ(dir.read("topscan.out"), "a1\r\nb1\r\n");
    EXPECT_EQ(dir.read("topscan.ous"), "b1\r\nb2\r\n");
    EXPECT_FALSE(dir.exists("c.txt.lns"));
}

// The summary cannot be written when it is closed: the failure ends the run, and the scratch files
// then hold the last file's copy and excerpt in this process as with a child.
TEST_F(HeldRunTest, AFailureAtTheEndLeavesWhatTheCopiesLeave)
{
    TemporaryDirectory inProcess, child;
    writeFixture(inProcess);
    writeFixture(child);
    const std::string injection = "inject=write:error=EIO:when=1";
    auto direct = runInjected(inProcess, "topscan.out", injection, tracedEnvironment());
    auto copies = runInjected(child, "topscan.out", injection,
                              testing::environmentWith({"COMSPEC=" + topscanCmd, "LANG=C", "LC_ALL",
                                                        "ASAN_OPTIONS=detect_leaks=0"}));
    EXPECT_NE(direct.exitCode, 0);
    EXPECT_EQ(direct.exitCode, copies.exitCode);
    EXPECT_EQ(direct.standardOutput, copies.standardOutput);
    EXPECT_EQ(snapshot(inProcess), snapshot(child));
    EXPECT_EQ(inProcess.read("topscan.sng"), "c1\r\nc2\r\n");
}

// A file past 64 KiB whose lines end in a CR alone: its excerpt, where each gets an LF, is longer
// than the file, so that the excerpt meets a limit that the scratch copy does not.
std::string linesEndingInCarriageReturns(int lines)
{
    std::string bytes;
    for (int line = 1; line <= lines; ++line)
        bytes += "line " + std::to_string(line) + " ends in a CR alone, as on old machines\r";
    return bytes;
}

// The run of `arguments` in two directories holding `files`, one with the bundled interpreter in
// this process, one with a child, each started through `prefix` in `where`; the exit code.
int expectSameInBothWays(const std::function<std::filesystem::path(int)>& where, const Files& files,
                          const std::vector<std::string>& prefix, const std::string& arguments)
{
    std::vector<std::string> command = prefix;
    command.push_back(topscan);
    command.push_back(arguments);
    const std::filesystem::path inProcess = where(0), child = where(1);
    for (const auto& [name, bytes] : files) {
        for (const std::filesystem::path& dir : {inProcess, child})
            std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    auto direct = testing::runIn(inProcess, command, withoutComspec());
    auto copies = testing::runIn(child, command, withChild());
    EXPECT_EQ(direct.exitCode, copies.exitCode);
    EXPECT_EQ(direct.standardOutput, copies.standardOutput);
    EXPECT_EQ(direct.standardError, copies.standardError);
    expectSameSnapshot(snapshot(inProcess), snapshot(child), 0);
    return direct.exitCode;
}

// The limit falls within the excerpt file: failure 61 where its writing meets it, the bytes that
// fitted kept, as the lines written one by one leave them; within a buffer's worth, at its end and
// at the excerpt's end.
TEST(DirectExtractionLimitsTest, AFileSizeLimitWithinTheExcerptLeavesWhatTheCopiesLeave)
{
    const std::string prlimit = programOnPath("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit is not installed";
    const std::string file = linesEndingInCarriageReturns(2000);
    const std::size_t excerpt = file.size() + 2000;
    for (const std::size_t limit : {file.size(), file.size() + 1000, (file.size() / 512 + 3) * 512, excerpt - 1, excerpt}) {
        SCOPED_TRACE(limit);
        TemporaryDirectory inProcess, child;
        const int exitCode =
            expectSameInBothWays([&](int way) { return (way == 0 ? inProcess : child).path(); },
                                 {{"a.txt", "a1\r\n"}, {"b.txt", file}, {"c.txt", "c1\r\n"}},
                                 {prlimit, "--fsize=" + std::to_string(limit)}, "*.txt [1e30]");
        EXPECT_EQ(exitCode, limit < excerpt ? 61 : 0);
    }
}

// The disk fills while the excerpt file is written.
TEST(DirectExtractionLimitsTest, AFullDiskWithinTheExcerptLeavesWhatTheCopiesLeave)
{
    testing::SmallFileSystem inProcess(512 * 1024), child(512 * 1024);
    if (!inProcess.mounted() || !child.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(expectSameInBothWays(
                  [&](int way) { return std::filesystem::path((way == 0 ? inProcess : child).directory()); },
                  {{"b.txt", linesEndingInCarriageReturns(4500)}}, {}, "b.txt [1e30]"),
              61);
}

// A break while a file's lines are copied, as the scratch copy is read on: the run ends between
// two lines, in this process between two runs of them, with the excerpt file holding whole lines
// from the excerpt's start, no excerpt beside the file, the scratch copy whole and no summary
// line.
TEST_F(HeldRunTest, ABreakWhileALargeFilesLinesAreCopiedLeavesWholeLines)
{
    const std::string file = numberedLines(20000);
    const std::vector<std::string> environments[] = {
        tracedEnvironment(),
        testing::environmentWith({"COMSPEC=" + topscanCmd, "LANG=C", "LC_ALL", "ASAN_OPTIONS=detect_leaks=0"})};
    for (const auto& environment : environments) {
        TemporaryDirectory dir;
        dir.write("b.txt", file);
        const std::string full = std::filesystem::canonical(dir.path()).string() + "/topscan.sng";
        auto run = testing::runIn(dir.path(),
                                  {strace, "-f", "-qq", "-o", "/dev/null", "-P", "topscan.sng", "-P", full, "-e",
                                   "inject=read:signal=SIGINT:when=3", topscan, "b.txt [1e30]"},
                                  environment, "", testing::ProcessGroup::own);
        EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
        EXPECT_TRUE(run.standardOutput.ends_with(interrupted)) << run.standardOutput;
        const std::string excerpt = dir.read("topscan.ous");
        EXPECT_TRUE(file.starts_with(excerpt));
        EXPECT_TRUE(excerpt.ends_with("\r\n"));
        EXPECT_GT(excerpt.size(), file.find("\r\n") + 2);
        EXPECT_LT(excerpt.size(), file.size());
        EXPECT_EQ(dir.read("topscan.sng"), file);
        EXPECT_EQ(dir.read("topscan.out"), "");
        EXPECT_FALSE(dir.exists("b.txt.lns"));
    }
}

// The excerpt file's first writes fail: the first buffer, and the whole buffers after it, which
// this process writes together where the lines one by one write them buffer by buffer. Each way
// the failure, where it is reported and what the files hold are the same.
TEST_F(HeldRunTest, AFailedWriteOfTheExcerptFileLeavesWhatTheCopiesLeave)
{
    const Files files = {{"b.txt", numberedLines(3000)}};
    for (const std::string injection : {"inject=write:error=EIO:when=1", "inject=write:error=EIO:when=2",
                                        "inject=write:error=ENOSPC:when=2", "inject=write:error=EFBIG:when=2"}) {
        SCOPED_TRACE(injection);
        TemporaryDirectory inProcess, child;
        writeFiles(inProcess, files);
        writeFiles(child, files);
        auto run = [&](const TemporaryDirectory& dir, const std::vector<std::string>& environment) {
            const std::string full = std::filesystem::canonical(dir.path()).string() + "/topscan.ous";
            return testing::runIn(dir.path(),
                                  {strace, "-f", "-qq", "-o", "/dev/null", "-P", "topscan.ous", "-P", full, "-e",
                                   injection, topscan, "*.txt [1e30]"},
                                  environment, "", testing::ProcessGroup::own);
        };
        auto direct = run(inProcess, tracedEnvironment());
        auto copies = run(child, testing::environmentWith({"COMSPEC=" + topscanCmd, "LANG=C", "LC_ALL",
                                                          "ASAN_OPTIONS=detect_leaks=0"}));
        EXPECT_NE(direct.exitCode, 0);
        EXPECT_EQ(direct.exitCode, copies.exitCode);
        EXPECT_EQ(direct.standardOutput, copies.standardOutput);
        EXPECT_EQ(direct.standardError, copies.standardError);
        expectSameSnapshot(snapshot(inProcess), snapshot(child), 0);
    }
}

// --- system calls per file -------------------------------------------------------------------

// The calls of a run over `files` files, by name; the start-up's and the listing's calls are the
// same for every number of files, so the difference between two runs is the files' share.
std::map<std::string, int> callsOfARun(const std::string& strace, int files, const std::string& count, bool rerun)
{
    TemporaryDirectory dir;
    for (int index = 0; index < files; ++index)
        dir.write(numberedFileName(index), "first " + std::to_string(index) + "\r\nsecond\r\nthird\r\n");
    if (rerun)
        testing::runIn(dir.path(), {topscan, "*.txt " + count}, withoutComspec());
    settleFiles(dir);
    const std::string trace = dir / "calls.trace";
    testing::runIn(dir.path(), {strace, "-f", "-qq", "-o", trace, topscan, "*.txt " + count}, tracedEnvironment());
    std::map<std::string, int> calls;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        std::string name = line.substr(line.find_first_not_of("0123456789 "));
        name = name.substr(0, name.find('('));
        // One name for the calls that ask a file's status, whichever the C library makes; calls
        // for memory and the like are not the files' work.
        if (name == "fstat" || name == "newfstatat" || name == "statx")
            name = "status";
        static const std::set<std::string> fileCalls = {
            "status",  "openat",   "open",      "close",     "read",    "pread64",   "write",
            "pwrite64", "lseek",   "ftruncate", "unlink",    "unlinkat", "linkat",   "rename",
            "renameat", "renameat2", "utimensat", "fchmod", "copy_file_range", "sendfile", "readahead",
            "preadv2", "fadvise64"};
        if (fileCalls.count(name))
            ++calls[name];
    }
    return calls;
}

std::map<std::string, int> callsPerFile(const std::string& strace, const std::string& count, bool rerun)
{
    const auto few = callsOfARun(strace, 10, count, rerun);
    const auto many = callsOfARun(strace, 30, count, rerun);
    std::map<std::string, int> perFile;
    for (const auto& [name, calls] : many) {
        const int extra = calls - (few.count(name) ? few.at(name) : 0);
        if (const int rounded = (extra + 10) / 20; rounded != 0)
            perFile[name] = rounded;
    }
    return perFile;
}

// The files were just written, so the page cache holds them: each source is read from it in one
// call, and nothing is hinted.
TEST_F(HeldRunTest, EachFileCostsOneOpeningAndOneRead)
{
    const std::map<std::string, int> summaryOnly = {{"openat", 1}, {"status", 1}, {"preadv2", 1}, {"close", 1}};
    EXPECT_EQ(callsPerFile(strace, "[1]", false), summaryOnly);
    // A new excerpt: an unnamed file in the directory, its one write, its name.
    const std::map<std::string, int> fresh = {{"openat", 2}, {"status", 1}, {"preadv2", 1},
                                              {"write", 1},  {"linkat", 1}, {"close", 2}};
    EXPECT_EQ(callsPerFile(strace, "[2]", false), fresh);
    // An excerpt that holds its bytes already: opened, compared and marked as written now.
    const std::map<std::string, int> rerun = {{"openat", 2}, {"status", 2}, {"preadv2", 1}, {"pread64", 1},
                                              {"utimensat", 1}, {"close", 2}};
    EXPECT_EQ(callsPerFile(strace, "[2]", true), rerun);
}

// How often the trace shows `call`, on `name` when one is given.
int callsIn(const std::string& trace, const std::string& call, const std::string& name = "")
{
    std::ifstream in(trace);
    std::string line;
    int found = 0;
    while (std::getline(in, line))
        found += line.find(call + "(") != std::string::npos &&
                 (name.empty() || line.find("\"" + name + "\"") != std::string::npos);
    return found;
}

// Sources that the page cache does not hold (told so by an injected EAGAIN) have the files listed
// after them hinted ahead of their turn: the bytes left are the same as the copies leave, and a
// hint opens no link and nothing but a regular file. The listing is too short for the readers
// ahead, so the hints are made in the run's own thread, and counted.
TEST_F(HeldRunTest, ReadingAheadLeavesTheSameBytes)
{
    for (const std::string count : {"[1]", "[3]"}) {
        SCOPED_TRACE(count);
        TemporaryDirectory cold, warm, child, traces;
        for (const TemporaryDirectory* dir : {&cold, &warm, &child}) {
            writeFiles(*dir, everyKindOfLine);
            std::filesystem::create_symlink("a.txt", dir->path() / "i.txt");
            ASSERT_EQ(::mkfifo((dir->path() / "j.txt").c_str(), 0644), 0);
        }
        settleFiles(warm);
        const std::string coldTrace = traces / "cold", warmTrace = traces / "warm";
        auto hinted = testing::runIn(cold.path(),
                                     {strace, "-f", "-qq", "-o", coldTrace, "-e", "inject=preadv2:error=EAGAIN:when=1+",
                                      topscan, "*.txt " + count},
                                     tracedEnvironment());
        auto plain = testing::runIn(warm.path(), {strace, "-f", "-qq", "-o", warmTrace, topscan, "*.txt " + count},
                                    tracedEnvironment());
        auto copies = testing::runIn(child.path(), {topscan, "*.txt " + count}, withChild());
        EXPECT_EQ(hinted.exitCode, copies.exitCode);
        EXPECT_EQ(plain.exitCode, copies.exitCode);
        EXPECT_EQ(hinted.standardOutput, copies.standardOutput);
        EXPECT_EQ(plain.standardOutput, copies.standardOutput);
        EXPECT_EQ(snapshot(cold), snapshot(child));
        EXPECT_EQ(snapshot(warm), snapshot(child));
        // Reading ahead begins at e.txt, the fourth source missing from the cache (b.txt is
        // empty): f.txt to h.txt are hinted, the link and the FIFO are not opened for it.
        EXPECT_EQ(callsIn(coldTrace, "fadvise64"), 3);
        EXPECT_EQ(callsIn(warmTrace, "fadvise64"), 0);
        for (const std::string name : {"i.txt", "j.txt"})
            EXPECT_EQ(callsIn(coldTrace, "openat", name), callsIn(warmTrace, "openat", name)) << name;
        EXPECT_GT(callsIn(coldTrace, "openat", "f.txt"), callsIn(warmTrace, "openat", "f.txt"));
    }
}

// Sources missing from the cache here and there (the system may reclaim any file's pages) are no
// cold cache: reading ahead begins only at the fourth source missing, each
// within 8 files of the one before. Here reads from the cache are told to miss (an injected
// EAGAIN): the first, and every so many after it. The listing is shorter than those the readers
// ahead take, so that every read from the cache is the run's own.
TEST_F(HeldRunTest, ReadingAheadBeginsWhenSourcesMissTheCacheNotFarApart)
{
    struct Case {
        const char* misses;  // strace's "when": the first, and every so many after it
        bool readingAhead;
    };
    for (const Case& c : {Case{"1", false}, Case{"1+9", false}, Case{"1+8", true}, Case{"1+", true}}) {
        SCOPED_TRACE(c.misses);
        TemporaryDirectory dir, traces;
        for (int index = 0; index < 60; ++index)
            dir.write(numberedFileName(index), "first " + std::to_string(index) + "\r\nsecond\r\n");
        settleFiles(dir);
        const std::string trace = traces / "calls";
        auto run = testing::runIn(dir.path(),
                                  {strace, "-f", "-qq", "-o", trace, "-e",
                                   "inject=preadv2:error=EAGAIN:when=" + std::string(c.misses), topscan, "*.txt [1]"},
                                  tracedEnvironment());
        EXPECT_EQ(run.exitCode, 0);
        std::string firstLines;
        for (int index = 0; index < 60; ++index)
            firstLines += "first " + std::to_string(index) + "\r\n";
        EXPECT_EQ(dir.read("topscan.out"), firstLines);
        EXPECT_EQ(callsIn(trace, "fadvise64") > 0, c.readingAhead);
    }
}

// A run that reads ahead and ends by a break or by a failure leaves what the same run without
// reading ahead leaves: nothing of the hints shows. The break comes as the 20th excerpt is named; the failure is a full disk as the summary
// is written out, at its closing. The calls are picked by what they are on (the sanitizers' own
// writes are on none of these), the sources included, each of which misses the cache.
TEST_F(HeldRunTest, ARunThatReadsAheadEndsByABreakOrAFailureAsWithout)
{
    struct Ending {
        std::string injection;
        std::string path;
        int exitCode;
    };
    const Ending endings[] = {{"inject=linkat:signal=SIGINT:when=1", "f019.txt.lns", 130},
                              {"inject=write:error=ENOSPC", "topscan.out", 61}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.injection);
        TemporaryDirectory cold, warm;
        for (const TemporaryDirectory* dir : {&cold, &warm}) {
            for (int index = 0; index < 40; ++index)
                dir->write(numberedFileName(index), "first " + std::to_string(index) + "\r\nsecond\r\nthird\r\n");
        }
        // Each name as the run writes it and in full, which a descriptor of it reads as.
        const auto traced = [](const TemporaryDirectory& dir, const std::vector<std::string>& names) {
            std::vector<std::string> paths;
            for (const std::string& name : names)
                paths.insert(paths.end(), {"-P", name, "-P", std::filesystem::canonical(dir.path()).string() + "/" + name});
            return paths;
        };
        std::vector<std::string> sources;
        for (int index = 0; index < 40; ++index)
            sources.push_back(numberedFileName(index));
        std::vector<std::string> coldRun = {strace, "-f", "-qq", "-o", "/dev/null"}, warmRun = coldRun;
        for (const std::string& path : traced(cold, sources))
            coldRun.push_back(path);
        for (const std::string& path : traced(cold, {ending.path}))
            coldRun.push_back(path);
        for (const std::string& path : traced(warm, {ending.path}))
            warmRun.push_back(path);
        coldRun.insert(coldRun.end(),
                       {"-e", "inject=preadv2:error=EAGAIN:when=1+", "-e", ending.injection, topscan, "*.txt [2]"});
        warmRun.insert(warmRun.end(), {"-e", ending.injection, topscan, "*.txt [2]"});
        auto hinted = testing::runIn(cold.path(), coldRun, tracedEnvironment(), "", testing::ProcessGroup::own);
        auto plain = testing::runIn(warm.path(), warmRun, tracedEnvironment(), "", testing::ProcessGroup::own);
        EXPECT_EQ(hinted.exitCode, ending.exitCode);
        EXPECT_EQ(plain.exitCode, ending.exitCode);
        EXPECT_EQ(hinted.standardOutput, plain.standardOutput);
        // strace says how it took the relative names; the rest is the run's.
        const auto runsOwn = [](const std::string& text) {
            std::istringstream lines(text);
            std::string line, kept;
            while (std::getline(lines, line))
                kept += line.find("strace: Requested path") == std::string::npos ? line + "\n" : "";
            return kept;
        };
        EXPECT_EQ(runsOwn(hinted.standardError), runsOwn(plain.standardError));
        expectSameSnapshot(snapshot(cold), snapshot(warm), 0);
    }
}

// The names hinted include a FIFO, links (to a file and to the FIFO), a file the run may not read
// and a name in a second word whose directory is another: a run that reads ahead (the sources
// not in the cache, by an injected EAGAIN) leaves every byte, its output and its exit code as one
// that does not, and as the copies. The run is another user's where the test is root, for whom no
// file is unreadable. In a listing long enough for the readers ahead (more files after those),
// the readers make the hints; how many depends on how far they get before the run is done.
TEST_F(HeldRunTest, ReadingAheadPassesOverWhatItMustNotOpenAsTheRunDoes)
{
    const std::string setpriv = programOnPath("setpriv");
    const bool asAnotherUser = ::geteuid() == 0;
    if (asAnotherUser && setpriv.empty())
        GTEST_SKIP() << "needs setpriv to act as a user who may not read a file";
    constexpr unsigned other = 65534;
    std::vector<std::string> runner;
    if (asAnotherUser)
        runner = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const auto& [count, moreFiles] : {std::pair{"[1]", 0}, std::pair{"[3]", 0}, std::pair{"[3]", 80}}) {
        SCOPED_TRACE(std::string(count) + " " + std::to_string(moreFiles));
        TemporaryDirectory cold, warm, child, traces;
        for (const TemporaryDirectory* dir : {&cold, &warm, &child}) {
            writeFiles(*dir, everyKindOfLine);
            writeFiles(*dir, {{"sub/x.txt", "x1\r\nx2\r\n"}, {"sub/y.txt", "y1\r\n"}});
            for (int index = 0; index < moreFiles; ++index)
                dir->write("m" + numberedFileName(index), "more " + std::to_string(index) + "\r\nlines\r\n");
            std::filesystem::create_symlink("a.txt", dir->path() / "i.txt");
            ASSERT_EQ(::mkfifo((dir->path() / "j.txt").c_str(), 0644), 0);
            dir->write("k.txt", "not to be read\r\n");
            settleFiles(*dir);
            ASSERT_EQ(::chmod((dir->path() / "k.txt").c_str(), 0), 0);
            std::filesystem::create_symlink("j.txt", dir->path() / "l.txt");
            if (asAnotherUser) {
                for (auto parent = dir->path().parent_path(); parent != parent.root_path(); parent = parent.parent_path()) {
                    struct stat status {};
                    if (::stat(parent.c_str(), &status) == 0 && (status.st_mode & 0001) == 0)
                        GTEST_SKIP() << parent << " is closed to a second user";
                }
                for (const auto& entry : std::filesystem::recursive_directory_iterator(dir->path()))
                    ASSERT_EQ(::lchown(entry.path().c_str(), other, other), 0) << entry.path();
                ASSERT_EQ(::chown(dir->path().c_str(), other, other), 0);
            }
        }
        const std::string selection = "*.txt sub/*.txt " + std::string(count);
        const std::string coldTrace = traces / "cold", warmTrace = traces / "warm";
        std::vector<std::string> coldRun = {strace, "-f", "-qq", "-o", coldTrace, "-e", "inject=preadv2:error=EAGAIN:when=1+"};
        std::vector<std::string> warmRun = {strace, "-f", "-qq", "-o", warmTrace};
        std::vector<std::string> childRun;
        for (std::vector<std::string>* run : {&coldRun, &warmRun, &childRun}) {
            run->insert(run->end(), runner.begin(), runner.end());
            run->insert(run->end(), {topscan, selection});
        }
        auto hinted = testing::runIn(cold.path(), coldRun, tracedEnvironment());
        auto plain = testing::runIn(warm.path(), warmRun, tracedEnvironment());
        auto copies = testing::runIn(child.path(), childRun, withChild());
        EXPECT_EQ(hinted.exitCode, plain.exitCode);
        EXPECT_EQ(hinted.exitCode, copies.exitCode);
        EXPECT_EQ(hinted.standardOutput, plain.standardOutput);
        EXPECT_EQ(hinted.standardOutput, copies.standardOutput);
        EXPECT_EQ(hinted.standardError, plain.standardError);
        EXPECT_NE(hinted.standardError.find("k.txt"), std::string::npos) << hinted.standardError;
        expectSameSnapshot(snapshot(cold), snapshot(warm), 0);
        expectSameSnapshot(snapshot(cold), snapshot(child), 0);
        // Neither the FIFO nor a link is opened for a hint.
        for (const std::string name : {"i.txt", "j.txt", "l.txt"})
            EXPECT_EQ(callsIn(coldTrace, "openat", name), callsIn(warmTrace, "openat", name)) << name;
        if (moreFiles == 0) {
            EXPECT_GT(callsIn(coldTrace, "fadvise64"), 0);
        }
        EXPECT_EQ(callsIn(warmTrace, "fadvise64"), 0);
    }
}

// Readers ahead hold descriptors of their own: under a low descriptor limit none is started, and
// the run opens what it opens without them.
TEST_F(HeldRunTest, UnderALowDescriptorLimitNothingIsReadAhead)
{
    const std::string prlimit = programOnPath("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "needs prlimit";
    for (const std::string limit : {"", "--nofile=100"}) {
        SCOPED_TRACE(limit);
        TemporaryDirectory dir, traces;
        for (int index = 100; index < 300; ++index)
            dir.write(std::to_string(index) + ".txt", std::to_string(index) + "\r\n");
        const std::string trace = traces / "threads";
        std::vector<std::string> command = {strace, "-f", "-qq", "-o", trace, "-e", "trace=clone,clone3"};
        if (!limit.empty())
            command.insert(command.end(), {prlimit, limit});
        command.insert(command.end(), {topscan, "*.txt [2]"});
        auto run = testing::runIn(dir.path(), command, tracedEnvironment());
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
        const int threads = callsIn(trace, "clone3") + callsIn(trace, "clone");
        if (limit.empty())
            EXPECT_EQ(threads > 0, std::thread::hardware_concurrency() > 1);
        else
            EXPECT_EQ(threads, 0);
    }
}

// --- another user in the directory ---------------------------------------------------------

// A second user who may write the directory puts files of their own at the scratch names, again
// and again, while runs go on: no byte of theirs reaches the summary or an excerpt. A listing of
// theirs is never read (the program takes the listing from its dir), a scratch copy of theirs is
// refused with failure 70, and the excerpt file is not read back.
TEST(AnotherUserTest, FilesPutAtTheScratchNamesNeverReachTheResults)
{
    const std::string setpriv = programOnPath("setpriv");
    if (setpriv.empty() || ::geteuid() != 0)
        GTEST_SKIP() << "needs root and setpriv to act as a second user";
    constexpr unsigned other = 65534;
    TemporaryDirectory dir;
    // The second user reaches the directory and may write it; the group is theirs.
    ::chmod(dir.path().c_str(), 0775);
    if (::chown(dir.path().c_str(), 0, other) != 0)
        GTEST_SKIP() << "cannot give the directory to a second group";
    for (auto parent = dir.path().parent_path(); parent != parent.root_path(); parent = parent.parent_path()) {
        struct stat status {};
        if (::stat(parent.c_str(), &status) == 0 && (status.st_mode & 0001) == 0)
            GTEST_SKIP() << parent << " is closed to a second user";
    }
    // Every fifth file is longer than the program reads at once, so that its scratch copy is made
    // and read back.
    for (int index = 0; index < 40; ++index) {
        const std::string line = "first " + std::to_string(index) + "\r\nsecond\r\n";
        dir.write(numberedFileName(index), index % 5 == 0 ? line + std::string(70000, 'x') : line);
    }
    // The listing is replaced now and then, so that some runs get past it.
    const std::string loop =
        "i=0; while :; do i=$((i + 1)); for name in topscan.sng topscan.ous; do "
        "printf 'INJECTED\\r\\nINJECTED\\r\\n' >.mine.$$ && mv -f .mine.$$ $name; done; "
        "if [ $((i % 50)) = 0 ]; then printf 'f001.txt\\r\\n' >.mine.$$ && mv -f .mine.$$ topscan.tmp; fi; done";
    testing::StartedProgram attacker(dir.path(),
                                     {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", loop});
    // Every file the dir listed, whatever listing was put in its place.
    std::string everyFirstLine;
    for (int index = 0; index < 40; ++index)
        everyFirstLine += "first " + std::to_string(index) + "\r\n";
    int refused = 0;
    for (int round = 0; round < 30; ++round) {
        auto run = testing::runIn(dir.path(), {topscan, round % 2 == 0 ? "*.txt [2]" : "*.txt [1]"}, withoutComspec());
        // 70: a scratch copy read back was theirs. 2: the excerpt file was theirs by the time the
        // excerpt copy came to read it, and that copy was refused.
        const std::string refusal = "Zugriff verweigert - topscan.ous\r\n";
        bool excerptCopyRefused = run.exitCode == 2 && !run.standardError.empty();
        for (std::size_t at = 0; excerptCopyRefused && at < run.standardError.size(); at += refusal.size())
            excerptCopyRefused = run.standardError.compare(at, refusal.size(), refusal) == 0;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 70 || excerptCopyRefused)
            << run.exitCode << "\n" << run.standardError;
        refused += run.exitCode == 70;
        if (run.exitCode == 0) {
            EXPECT_EQ(dir.read("topscan.out"), everyFirstLine) << "round " << round;
        }
        EXPECT_EQ(dir.read("topscan.out").find("INJECTED"), std::string::npos) << "round " << round;
        for (int index = 0; index < 40; ++index) {
            const std::string excerpt = dir.read(numberedFileName(index) + ".lns");
            EXPECT_EQ(excerpt.find("INJECTED"), std::string::npos) << numberedFileName(index);
        }
    }
    ::kill(attacker.pid(), SIGKILL);
    attacker.finish();
    std::cout << refused << " of 30 runs found a file of the other user's\n";
}

// Files of another user's that this process may write, left at the program's own names: none is
// written through, for its owner could read what the run wrote into it; each name gets a file of
// the run's own, with the results the run makes in a directory of its own.
TEST(AnotherUserTest, TheirFilesAtTheProgramsNamesAreNotWrittenThrough)
{
    constexpr unsigned other = 65534;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to leave files of a second user";
    const Files sources = {{"a.txt", "alpha\r\nbeta\r\n"}, {"b.txt", "one\r\ntwo\r\nthree\r\n" + std::string(70000, 'x')}};
    for (const auto& [way, environment] : {std::pair{"in process", withoutComspec()}, std::pair{"child", withChild()}}) {
        SCOPED_TRACE(way);
        TemporaryDirectory dir, plain;
        writeFiles(dir, sources);
        writeFiles(plain, sources);
        // Held open, so that what the run does to their files shows after the names are replaced.
        std::vector<int> theirs;
        for (const std::string name : {"topscan.out", "topscan.sng", "topscan.ous"}) {
            dir.write(name, "THEIRS\r\n");
            ASSERT_EQ(::chown((dir.path() / name).c_str(), other, other), 0);
            ASSERT_EQ(::chmod((dir.path() / name).c_str(), 0666), 0);
            theirs.push_back(::open((dir.path() / name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_GE(theirs.back(), 0);
        }
        auto run = testing::runIn(dir.path(), {topscan, "*.txt [2]"}, environment);
        auto reference = testing::runIn(plain.path(), {topscan, "*.txt [2]"}, environment);
        EXPECT_EQ(run.exitCode, reference.exitCode) << run.standardError;
        expectSameSnapshot(snapshot(dir), snapshot(plain), 0);
        for (const int file : theirs) {
            char bytes[64] = {};
            EXPECT_EQ(::pread(file, bytes, sizeof bytes, 0), 8);
            EXPECT_EQ(std::string(bytes), "THEIRS\r\n");
            ::close(file);
        }
        for (const std::string name : {"topscan.out", "topscan.sng", "topscan.ous"}) {
            struct stat status {};
            ASSERT_EQ(::lstat((dir.path() / name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_uid, 0u) << name;
        }
    }
}

}  // namespace
}  // namespace topscan::e2e
