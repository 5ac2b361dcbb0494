// A signal that asks for the end while the program is stuck writing to a pipe that nobody reads.
// The test holds the pipe's read end open and never reads it, so the write can only go on when the
// signal breaks it off; the run then ends as a break, its files whole. The pipe is shrunk to one
// page so that a few hundred files fill it, or filled by the test before the program starts.
//
// The signal is sent once the process is known to wait in that write (its current system call is
// a write to standard output and the pipe holds nearly a page), not after some time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

constexpr int pipeSize = 4096;
constexpr int fileCount = 300;
// Only to keep a broken build from hanging the suite: every wait below ends by an event.
constexpr auto hangingBound = std::chrono::seconds(20);

std::string firstLineOf(int index)
{
    return "first line of " + std::to_string(index);
}
std::string contentOf(int index)
{
    return firstLineOf(index) + "\r\nsecond\r\nthird\r\n";
}

// What the pipe holds when the program starts: nothing, so that the interpreter's confirmations
// fill it, or a page of the test's own, so that the program's first console write (the banner)
// already waits.
enum class PipeAtStart { empty, full };
const std::string filler(pipeSize, '.');
const std::string interrupted = "*Unterbrochen*";

// A program started with its standard output into a pipe of one page that is never read.
class RunIntoAFullPipe {
public:
    RunIntoAFullPipe(const TemporaryDirectory& dir, std::vector<std::string> command,
                     std::vector<std::string> environment, PipeAtStart pipeAtStart = PipeAtStart::empty,
                     const std::string& standardInput = "/dev/null")
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        readEnd_ = ends[0];
        ::fcntl(ends[1], F_SETPIPE_SZ, pipeSize);
        if (pipeAtStart == PipeAtStart::full && ::write(ends[1], filler.data(), filler.size()) != pipeSize)
            return;
        std::vector<char*> env = testing::spawnList(environment);
        std::vector<char*> argv = testing::spawnList(command);
        errPath_ = capture_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, standardInput.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
    }
    RunIntoAFullPipe(const RunIntoAFullPipe&) = delete;
    RunIntoAFullPipe& operator=(const RunIntoAFullPipe&) = delete;
    ~RunIntoAFullPipe()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
        if (readEnd_ >= 0)
            ::close(readEnd_);
    }

    bool started() const { return pid_ > 0; }

    // True once the program waits in a write to its standard output with something in the pipe;
    // false when it ended instead.
    bool waitUntilBlockedInWrite()
    {
        const auto giveUp = std::chrono::steady_clock::now() + hangingBound;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (ended())
                return false;
            // A write of whole blocks waits with the pipe part full (the system puts no more of
            // it into a page than fits whole); a write of a few lines with the pipe all but full.
            if (waitsInWriteToOutput() && pipeHolds() > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void send(int signalNumber) { ::kill(pid_, signalNumber); }

    // The status, or nullopt when the program did not end within the bound (it is killed then).
    std::optional<int> waitForEnd()
    {
        const auto giveUp = std::chrono::steady_clock::now() + hangingBound;
        while (!ended()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

    // What the program got into the pipe.
    std::string output()
    {
        std::string bytes;
        ::fcntl(readEnd_, F_SETFL, O_NONBLOCK);
        char block[4096];
        for (ssize_t got; (got = ::read(readEnd_, block, sizeof block)) > 0;)
            bytes.append(block, static_cast<std::size_t>(got));
        return bytes;
    }
    std::string errors() const { return testing::readFile(errPath_); }

    // Reads the pipe a small piece at a time, as a slow reader does, until the program has closed
    // its end; gives up when nothing at all comes for the whole bound.
    std::string readUntilTheEnd()
    {
        std::string bytes;
        char piece[512];
        for (;;) {
            pollfd ready{readEnd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(hangingBound).count())) <= 0)
                return bytes;
            const ssize_t got = ::read(readEnd_, piece, sizeof piece);
            if (got <= 0)
                return bytes;
            bytes.append(piece, static_cast<std::size_t>(got));
        }
    }

private:
    bool ended()
    {
        if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            reaped_ = true;
        return reaped_;
    }
    // The kernel shows the call a sleeping process is in: its number, then its arguments.
    bool waitsInWriteToOutput() const
    {
        std::istringstream call(testing::readFile("/proc/" + std::to_string(pid_) + "/syscall"));
        long number = -1;
        std::string descriptor;
        call >> number >> descriptor;
        return number == SYS_write && descriptor == "0x1";
    }
    int pipeHolds() const
    {
        int held = 0;
        return ::ioctl(readEnd_, FIONREAD, &held) == 0 ? held : 0;
    }

    TemporaryDirectory capture_;
    std::string errPath_;
    int readEnd_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

bool isPrefix(const std::string& part, const std::string& whole)
{
    return whole.compare(0, part.size(), part) == 0 && part.size() <= whole.size();
}

struct EndingSignal {
    const char* name;
    int number;
    PipeAtStart pipeAtStart = PipeAtStart::empty;
};

void PrintTo(const EndingSignal& signal, std::ostream* out)
{
    *out << signal.name;
}

class BlockedOutputTest : public ::testing::TestWithParam<EndingSignal> {};
// The interpreter on its own ends on SIGTERM and SIGHUP; SIGINT stops only the command it runs.
class BlockedInterpreterOutputTest : public ::testing::TestWithParam<EndingSignal> {};

std::string signalName(const ::testing::TestParamInfo<EndingSignal>& info)
{
    return info.param.name;
}

TEST_P(BlockedOutputTest, TopscanBlockedInAConsoleWriteEndsAsABreak)
{
    TemporaryDirectory dir;
    for (int i = 0; i < fileCount; ++i)
        dir.write(numberedFileName(i), contentOf(i));
    RunIntoAFullPipe run(dir, {topscan, "*.txt [2]"}, withoutComspec(), GetParam().pipeAtStart);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitUntilBlockedInWrite()) << "the run never filled the pipe: " << run.errors();
    run.send(GetParam().number);
    const std::optional<int> status = run.waitForEnd();
    ASSERT_TRUE(status.has_value()) << "the run still waits in its write";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << "status " << *status;

    // Whole lines of the first files, in the order listed, none left out.
    std::string fullSummary;
    for (int i = 0; i < fileCount; ++i)
        fullSummary += firstLineOf(i) + "\r\n";
    const std::string summary = dir.exists("topscan.out") ? dir.read("topscan.out") : std::string();
    EXPECT_TRUE(isPrefix(summary, fullSummary)) << summary;
    EXPECT_TRUE(summary.empty() || summary.ends_with("\r\n"));
    EXPECT_LT(summary.size(), fullSummary.size()) << "the run was broken off before its end";
    for (int i = 0; i < fileCount; ++i) {
        if (dir.exists(numberedFileName(i) + ".lns")) {
            EXPECT_EQ(dir.read(numberedFileName(i) + ".lns"), firstLineOf(i) + "\r\nsecond\r\n") << numberedFileName(i);
        }
    }

    // The pipe got the start of the full output; the break text finds it full and is dropped
    // rather than waited for.
    std::string fullOutput = bannerBytes;
    for (int i = 0; i < 2 * fileCount; ++i)
        fullOutput += copied;
    std::string output = run.output();
    if (GetParam().pipeAtStart == PipeAtStart::full) {
        ASSERT_TRUE(output.starts_with(filler));
        output.erase(0, filler.size());
        EXPECT_EQ(output, "") << "the banner waited for room that never came";
    }
    EXPECT_TRUE(isPrefix(output, fullOutput));
    EXPECT_TRUE(output.empty() || output.ends_with("\r\n")) << "a pipe gets whole lines only";
}

// A reader that is slow but goes on reading (a log collector, a pager): after the signal the
// lines still to go and the break text reach it whole, and the run ends once it has them.
TEST_P(BlockedOutputTest, AReaderThatGoesOnReadingGetsWholeLinesAndTheBreakText)
{
    TemporaryDirectory dir;
    for (int i = 0; i < fileCount; ++i)
        dir.write(numberedFileName(i), contentOf(i));
    RunIntoAFullPipe run(dir, {topscan, "*.txt [2]"}, withoutComspec(), GetParam().pipeAtStart);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitUntilBlockedInWrite()) << "the run never filled the pipe: " << run.errors();
    run.send(GetParam().number);
    std::string output = run.readUntilTheEnd();
    const std::optional<int> status = run.waitForEnd();
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << "status " << *status;

    if (GetParam().pipeAtStart == PipeAtStart::full) {
        ASSERT_TRUE(output.starts_with(filler));
        output.erase(0, filler.size());
    }
    ASSERT_TRUE(output.ends_with(interrupted)) << output;
    output.erase(output.size() - interrupted.size());
    std::string fullOutput = bannerBytes;
    for (int i = 0; i < 2 * fileCount; ++i)
        fullOutput += copied;
    EXPECT_TRUE(isPrefix(output, fullOutput)) << output;
    EXPECT_TRUE(output.ends_with("\r\n")) << "whole lines before the break text";
}

TEST_P(BlockedInterpreterOutputTest, BlockedInAConsoleWriteItEndsWithItsCopiesWhole)
{
    // A session of copies whose confirmations fill the pipe; each copy is large enough that a
    // partial target would show.
    TemporaryDirectory dir;
    TemporaryDirectory input;
    const std::string big(std::size_t{16} << 10, 'x');
    std::string commands;
    for (int i = 0; i < fileCount; ++i) {
        dir.write(numberedFileName(i), contentOf(i) + big);
        commands += "copy " + numberedFileName(i) + " " + numberedFileName(i) + ".cpy\r\n";
    }
    input.write("commands", commands);
    RunIntoAFullPipe run(dir, {topscanCmd}, testing::environmentWith({"LANG=C", "LC_ALL"}),
                         PipeAtStart::empty, input / "commands");
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitUntilBlockedInWrite()) << "the session never filled the pipe: " << run.errors();
    run.send(GetParam().number);
    const std::optional<int> status = run.waitForEnd();
    ASSERT_TRUE(status.has_value()) << "the session still waits in its write";
    EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;

    // Each target is whole or absent, and nothing else was left behind.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        const bool source = name.size() == 8 && name.ends_with(".txt");
        const bool target = name.size() == 12 && name.ends_with(".txt.cpy");
        EXPECT_TRUE(source || target) << "stray file " << name;
        if (target) {
            ++copies;
            EXPECT_EQ(dir.read(name), dir.read(name.substr(0, 8))) << name;
        }
    }
    EXPECT_GT(copies, 0);
    EXPECT_LT(copies, fileCount) << "the session was ended before its last command";
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, BlockedOutputTest,
                         ::testing::Values(EndingSignal{"Terminate", SIGTERM}, EndingSignal{"Interrupt", SIGINT},
                                           EndingSignal{"HangUp", SIGHUP},
                                           EndingSignal{"TerminateDuringTheBanner", SIGTERM, PipeAtStart::full},
                                           EndingSignal{"InterruptDuringTheBanner", SIGINT, PipeAtStart::full}),
                         signalName);
INSTANTIATE_TEST_SUITE_P(EndingSignals, BlockedInterpreterOutputTest,
                         ::testing::Values(EndingSignal{"Terminate", SIGTERM}, EndingSignal{"HangUp", SIGHUP}),
                         signalName);

}  // namespace
}  // namespace topscan::e2e
