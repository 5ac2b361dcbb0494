// The built program where its surroundings work against it: links and FIFOs planted at its
// scratch names, a file-size limit, a write that stores less than it was given, a pause key with
// no terminal, and signals that were ignored when it started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/statements.h"
#include "e2e/e2e.h"
#include "support/process_state.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string interrupted = "*Unterbrochen*";
const std::string diskFull = "Diskette/Festplatte voll";

// A hang would hold the whole suite; a run that takes this long has hung.
std::vector<std::string> withinAMinute(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"/usr/bin/timeout", "-s", "KILL", "60"});
    return argv;
}

// --- Links, FIFOs and devices at the scratch names -------------------------------------------

enum class Planted { linkOutside, linkToTheSelectedFile, fifo };

struct PlantedCase {
    const char* title;
    const char* name;
    Planted planted;
};

void PrintTo(const PlantedCase& c, std::ostream* out)
{
    *out << c.title;
}

class PlantedAtAScratchNameTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedAtAScratchNameTest, IsReplacedNeverFollowedAndNothingHangs)
{
    const PlantedCase& c = GetParam();
    TemporaryDirectory outside;
    outside.write("victim", "victim's bytes");
    TemporaryDirectory dir;
    dir.write("a.txt", "x\r\ny\r\nz\r\n");
    switch (c.planted) {
    case Planted::linkOutside:
        std::filesystem::create_symlink(outside / "victim", dir / c.name);
        break;
    case Planted::linkToTheSelectedFile:
        std::filesystem::create_symlink("a.txt", dir / c.name);
        break;
    case Planted::fifo:
        ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0644), 0);
        break;
    }

    auto run = testing::runIn(dir.path(), withinAMinute({topscan, "a.txt [2]"}), withoutComspec());

    EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
    EXPECT_EQ(run.standardOutput, bannerBytes + copied + copied);
    EXPECT_EQ(outside.read("victim"), "victim's bytes");
    EXPECT_EQ(dir.read("a.txt"), "x\r\ny\r\nz\r\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / c.name)));
    EXPECT_EQ(dir.read("topscan.out"), "x\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "x\r\ny\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Scratch, PlantedAtAScratchNameTest,
    ::testing::Values(PlantedCase{"ListingLinkedOutside", "topscan.tmp", Planted::linkOutside},
                      PlantedCase{"ListingLinkedToTheSelectedFile", "topscan.tmp", Planted::linkToTheSelectedFile},
                      PlantedCase{"ListingFifo", "topscan.tmp", Planted::fifo},
                      PlantedCase{"SummaryLinkedOutside", "topscan.out", Planted::linkOutside},
                      PlantedCase{"SummaryLinkedToTheSelectedFile", "topscan.out", Planted::linkToTheSelectedFile},
                      PlantedCase{"SummaryFifo", "topscan.out", Planted::fifo},
                      PlantedCase{"ScratchCopyLinkedOutside", "topscan.sng", Planted::linkOutside},
                      PlantedCase{"ScratchCopyLinkedToTheSelectedFile", "topscan.sng", Planted::linkToTheSelectedFile},
                      PlantedCase{"ScratchCopyFifo", "topscan.sng", Planted::fifo},
                      PlantedCase{"ExcerptLinkedOutside", "topscan.ous", Planted::linkOutside},
                      PlantedCase{"ExcerptLinkedToTheSelectedFile", "topscan.ous", Planted::linkToTheSelectedFile},
                      PlantedCase{"ExcerptFifo", "topscan.ous", Planted::fifo}),
    [](const auto& tested) { return std::string(tested.param.title); });

// --- A full disk as a file-size limit and as a short write ------------------------------------

constexpr int limitFileCount = 20;

std::string longFirstLine(int index)
{
    return "first line " + std::to_string(index) + " " + std::string(186, 'w');
}

void writeLimitFiles(const TemporaryDirectory& dir)
{
    char name[16];
    for (int i = 0; i < limitFileCount; ++i) {
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        dir.write(name, longFirstLine(i) + "\r\nsecond\r\n");
    }
}

// The summary's first `count` lines; two of them fill its 512-byte buffer, so each write holds two.
std::string firstSummaryLines(int count)
{
    std::string summary;
    for (int i = 0; i < count; ++i)
        summary += longFirstLine(i) + "\r\n";
    return summary;
}

// The report of a full disk met while a summary line is written, after some copies.
void expectDiskFullReport(const std::string& out)
{
    const std::string expectedReport = report(diskFull, addressOf(Statement::writeSummaryLine));
    EXPECT_EQ(out.substr(0, bannerBytes.size()), bannerBytes);
    EXPECT_TRUE(out.ends_with(expectedReport)) << out;
    std::string copies = out.substr(bannerBytes.size(), out.size() - bannerBytes.size() - expectedReport.size());
    for (std::size_t at = 0; at < copies.size(); at += copied.size())
        EXPECT_EQ(copies.substr(at, copied.size()), copied);
}

// ulimit -f as sandboxes and CI set it: the program is not killed (SIGXFSZ), its summary ends
// with failure 61 and holds the whole lines written before the limit: the write that met it part
// way is taken back.
TEST(FileSizeLimitTest, TheSummaryEndsWithFailure61AtTheLimit)
{
    if (testing::findOnPath("prlimit").empty())
        GTEST_SKIP() << "prlimit is not installed";
    TemporaryDirectory dir;
    writeLimitFiles(dir);

    auto run = testing::runIn(dir.path(), {testing::findOnPath("prlimit"), "--fsize=1024", topscan, "*.txt"},
                              withoutComspec());

    EXPECT_EQ(run.exitCode, 61) << run.standardOutput;
    expectDiskFullReport(run.standardOutput);
    EXPECT_EQ(dir.read("topscan.out"), firstSummaryLines(4)) << "two writes of two lines, the third taken back";
}

// A write that stores fewer bytes than it was given is a full disk: failure 61 at once, and the
// rest of the buffer is not tried again.
TEST(ShortWriteTest, AShortWriteOfTheSummaryIsFailure61AndNotRetried)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    TemporaryDirectory dir;
    writeLimitFiles(dir);
    const std::string summary = dir / "topscan.out";

    // The second write of the summary (its second full buffer) is made to store 100 bytes: strace
    // answers for the system, which stores nothing of it.
    auto run = testing::runIn(dir.path(),
                              {testing::findOnPath("strace"), "-f", "-qq", "-o", "/dev/null", "-P", summary, "-e",
                               "trace=write", "-e", "inject=write:retval=100:when=2", topscan, "*.txt"},
                              withoutComspec({"ASAN_OPTIONS=detect_leaks=0"}));

    EXPECT_EQ(run.exitCode, 61) << run.standardOutput;
    expectDiskFullReport(run.standardOutput);
    EXPECT_EQ(dir.read("topscan.out"), firstSummaryLines(2)) << "the short write taken back, nothing after it";
}

// --- Job control without a terminal, and signals ignored at the start --------------------------

using testing::processState;

// With no terminal to end a pause, the pause key stops the program as its default action would,
// and SIGCONT lets the run go on to its normal end.
TEST(PauseKeyWithoutTerminalTest, StopsTheRunUntilItIsContinued)
{
    TemporaryDirectory tools, dir;
    dir.write("a.txt", "one\r\ntwo\r\n");
    dir.write("b.txt", "three\r\n");
    // The copy of b.txt to the scratch copy sends the pause key to the program, then does its work.
    const std::string interpreter = writeInterpreter(
        tools, "case \"$2\" in *'\"b.txt\" topscan.sng'*) kill -TSTP $PPID ;; esac\nexec '" + topscanCmd + "' \"$@\"");
    testing::StartedProgram run(dir.path(), {topscan, "*.txt [2]"},
                                testing::environmentWith({"COMSPEC=" + interpreter, "LANG=C", "LC_ALL"}), "",
                                testing::ProcessGroup::own);
    ASSERT_GT(run.pid(), 0);
    const bool stopped = testing::waitUntil([&] { return processState(run.pid()) == 'T'; });
    EXPECT_TRUE(stopped) << "state " << processState(run.pid());
    ::kill(run.pid(), SIGCONT);
    // Once continued it runs to its end; a run that stopped again would wait here for ever.
    int stoppedAgain = 0;
    testing::waitUntil([&] {
        const char state = processState(run.pid());
        if (state == 'T') {
            ++stoppedAgain;
            ::kill(run.pid(), SIGCONT);
        }
        return state == 'Z' || state == '?';
    });
    EXPECT_EQ(stoppedAgain, 0);
    auto result = run.finish();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, bannerBytes + copied + copied + copied + copied);
    EXPECT_EQ(dir.read("topscan.out"), "one\r\nthree\r\n");
}

// A signal ignored when the program started (nohup, `trap '' INT`) stays ignored: it does not
// end the run, and the interpreter the program starts ignores it too. Not ignored, the same
// signal ends the run as a break.
struct IgnoredCase {
    const char* title;
    const char* signal;
    int number;
    std::vector<std::string> launcher;  // put in front of the program
    bool ignored;
};

void PrintTo(const IgnoredCase& c, std::ostream* out)
{
    *out << c.title;
}

class IgnoredAtStartTest : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredAtStartTest, StaysIgnoredInTheProgramAndItsInterpreter)
{
    const IgnoredCase& c = GetParam();
    TemporaryDirectory tools, dir;
    dir.write("a.txt", "one\r\n");
    // The listing command sends the signal to the program and notes the signals it ignores itself.
    const std::string interpreter = writeInterpreter(
        tools, "case \"$2\" in dir*) kill -" + std::string(c.signal) + " $PPID\n"
               "  grep '^SigIgn:' /proc/$$/status >'" + (tools / "child") + "' ;;\nesac\nexec '" + topscanCmd +
               "' \"$@\"");
    std::vector<std::string> argv = c.launcher;
    argv.push_back(topscan);
    argv.push_back("*.txt");

    auto run = testing::runIn(dir.path(), withinAMinute(argv),
                              testing::environmentWith({"COMSPEC=" + interpreter, "LANG=C", "LC_ALL"}), "",
                              testing::ProcessGroup::own);

    if (c.ignored) {
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput;
        EXPECT_EQ(run.standardOutput, bannerBytes + copied);
        EXPECT_EQ(dir.read("topscan.out"), "one\r\n");
        const std::string ignoredByTheInterpreter = tools.read("child");
        const unsigned long long ignoredSignals = std::strtoull(ignoredByTheInterpreter.c_str() + 7, nullptr, 16);
        EXPECT_NE(ignoredSignals & (1ULL << (c.number - 1)), 0u) << "the interpreter ignores it too: " << ignoredByTheInterpreter;
    } else {
        EXPECT_EQ(run.exitCode, 130) << run.standardOutput;
        EXPECT_EQ(run.standardOutput, bannerBytes + interrupted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, IgnoredAtStartTest,
    ::testing::Values(IgnoredCase{"HangUpUnderNohup", "HUP", SIGHUP, {"/usr/bin/nohup"}, true},
                      IgnoredCase{"HangUpNotIgnored", "HUP", SIGHUP, {}, false},
                      IgnoredCase{"BreakUnderTrap", "INT", SIGINT, {"/bin/sh", "-c", "trap '' INT; exec \"$@\"", "sh"}, true},
                      IgnoredCase{"BreakNotIgnored", "INT", SIGINT, {}, false}),
    [](const auto& tested) { return std::string(tested.param.title); });

}  // namespace
}  // namespace topscan::e2e
