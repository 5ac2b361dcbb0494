// A break or an end request at a random moment of a run over many files. Whatever the moment,
// the run either ends as a break, with its files closed and holding whole lines, or (when the
// signal came after the last statement check) ends normally.
//
// The moment is a system call, not a time: strace sends the signal as the program's n-th call
// of one kind returns, so the signal lands at the same point of the run however fast or loaded
// the machine is. The points are picked at random over the whole run, one from each stretch of
// it. The points follow from a fixed seed, so that every run of the suite tries the same ones;
// TOPSCAN_BREAK_SEED=random draws a fresh seed, TOPSCAN_BREAK_SEED=N uses seed N (the one a run
// prints, to pick the points of a failed run again).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string_view>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

constexpr int runsPerSignal = 8;
const std::string interrupted = "*Unterbrochen*";
const std::string commandStopped = "Befehl abgebrochen";

// A signal that lands while a command runs ends the run once the command has ended, as a break
// (exit 130, whole lines); the break key also stops an in-process command on its way.

// The system calls a signal lands on: between them they fall into the program's own statements
// (opening its files, flushing them) and into the bundled interpreter's commands (opening the
// files it copies, writing its messages).
const char* const landingCalls[] = {"openat", "write"};

std::string firstLineOf(int index)
{
    return "first line of " + std::to_string(index) + std::string(static_cast<std::size_t>(index % 17), '-');
}
std::string excerptOf(int index)
{
    return firstLineOf(index) + "\r\nsecond\r\n";
}

// The leak checker cannot work under ptrace, so runs under strace go without it.
std::vector<std::string> underStrace()
{
    return withoutComspec({"ASAN_OPTIONS=detect_leaks=0"});
}

// One run started in the background, with standard output to a file.
class StartedRun {
public:
    // `command` is looked up in PATH. Runs under strace get `underStrace()`.
    StartedRun(const TemporaryDirectory& dir, std::vector<std::string> command,
               std::vector<std::string> environment = withoutComspec())
    {
        std::vector<char*> env = testing::spawnList(environment);
        std::vector<char*> argv = testing::spawnList(command);

        outPath_ = capture_ / "stdout";
        errPath_ = capture_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        // The program keeps signals that it finds ignored, as a background job of a shell script
        // finds SIGINT and SIGQUIT; the signals this test sends must reach it whoever runs the test.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
            sigaddset(&signals, signalNumber);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), env.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    StartedRun(const StartedRun&) = delete;
    StartedRun& operator=(const StartedRun&) = delete;
    ~StartedRun()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            waitForEnd();
        }
    }

    bool started() const { return pid_ > 0; }
    void send(int signalNumber) { ::kill(pid_, signalNumber); }
    // False when the run ended first.
    bool waitUntilReadable(int descriptor)
    {
        for (;;) {
            pollfd watched{descriptor, POLLIN, 0};
            if (::poll(&watched, 1, 100) > 0 && (watched.revents & POLLIN) != 0)
                return true;
            if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_)
                reaped_ = true;
            if (reaped_)
                return false;
        }
    }
    int waitForEnd()
    {
        while (!reaped_) {
            if (::waitpid(pid_, &status_, 0) == pid_)
                reaped_ = true;
        }
        return status_;
    }
    std::string output() const { return testing::readFile(outPath_); }
    // The interpreter's messages.
    std::string errors() const { return testing::readFile(errPath_); }

private:
    TemporaryDirectory capture_;
    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

class BreakSignalTest : public ::testing::TestWithParam<int> {
protected:
    int fileCount = 300;

    void writeFiles(const TemporaryDirectory& dir)
    {
        for (int i = 0; i < fileCount; ++i)
            dir.write(numberedFileName(i), excerptOf(i) + "third\r\n");
    }

    // The names the listing file holds; they must be the first of all names, in order.
    std::vector<int> listed(const TemporaryDirectory& dir)
    {
        std::vector<int> indexes;
        if (!dir.exists("topscan.tmp"))
            return indexes;
        std::string listing = dir.read("topscan.tmp");
        for (std::size_t at = 0; at < listing.size();) {
            std::size_t end = listing.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "whole lines in the listing";
            if (end == std::string::npos)
                break;
            EXPECT_EQ(listing.substr(at, end - at), numberedFileName(static_cast<int>(indexes.size())));
            indexes.push_back(static_cast<int>(indexes.size()));
            at = end + 2;
        }
        return indexes;
    }

    static std::string summaryOf(const std::vector<int>& indexes)
    {
        std::string summary;
        for (int i : indexes)
            summary += firstLineOf(i) + "\r\n";
        return summary;
    }

    static int count(const std::string& text, const std::string& part)
    {
        int found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++found;
        return found;
    }

    // Every excerpt that exists is whole; a copy that was stopped leaves none.
    void expectWholeExcerpts(const TemporaryDirectory& dir)
    {
        for (int i = 0; i < fileCount; ++i) {
            if (dir.exists(numberedFileName(i) + ".lns")) {
                EXPECT_EQ(dir.read(numberedFileName(i) + ".lns"), excerptOf(i)) << numberedFileName(i);
            }
        }
    }

    enum class Outcome { brokenOff, finished, killedAfterTheEnd };

    // Checks one run that got `signalNumber` at some moment; tells how it ended.
    Outcome expectSoundEnding(const TemporaryDirectory& dir, int status, const StartedRun& run, int signalNumber)
    {
        // A break before the summary was opened leaves none.
        const std::string summary = dir.exists("topscan.out") ? dir.read("topscan.out") : std::string();
        const std::string out = run.output();
        const int commandsStopped = count(run.errors(), commandStopped);
        const std::vector<int> names = listed(dir);
        std::string fullOutput = bannerBytes;
        for (int i = 0; i < 2 * fileCount; ++i)
            fullOutput += copied;
        expectWholeExcerpts(dir);
        // Each banner line is a statement of its own, so a break may come after the first ones;
        // then nothing but the break text follows them.
        std::size_t bannerShown = 0;
        for (std::size_t end = bannerBytes.find("\r\n"); end != std::string::npos; end = bannerBytes.find("\r\n", end + 2)) {
            if (out.starts_with(bannerBytes.substr(0, end + 2)))
                bannerShown = end + 2;
        }
        EXPECT_GT(bannerShown, 0u) << "the banner's first line";
        if (bannerShown < bannerBytes.size()) {
            EXPECT_EQ(out, bannerBytes.substr(0, bannerShown) + interrupted);
        }

        if (WIFEXITED(status) && WEXITSTATUS(status) == 130) {
            // A break: the summary holds the first lines of the first files, none left out, and
            // every file it names was copied, the last perhaps also the next one.
            EXPECT_TRUE(out.ends_with(interrupted)) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
            EXPECT_LE(commandsStopped, signalNumber == SIGINT ? 1 : 0);
            std::vector<int> prefix;
            while (summaryOf(prefix).size() < summary.size() && prefix.size() < names.size())
                prefix.push_back(static_cast<int>(prefix.size()));
            EXPECT_EQ(summary, summaryOf(prefix)) << "whole lines of a prefix of the listing";
            int copies = count(out, copied);
            EXPECT_GE(copies, 2 * static_cast<int>(prefix.size()));
            EXPECT_LE(copies, 2 * static_cast<int>(prefix.size()) + 2);
            return Outcome::brokenOff;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // The signal came after the last statement check: all work is done.
            EXPECT_EQ(commandsStopped, 0);
            EXPECT_EQ(names.size(), static_cast<std::size_t>(fileCount));
            EXPECT_EQ(summary, summaryOf(names));
            EXPECT_EQ(out, fullOutput);
            return Outcome::finished;
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) {
            // The end sequence gives the signals back just before the exit; a signal after that
            // finds all work done.
            EXPECT_EQ(summary, summaryOf(names));
            EXPECT_EQ(names.size(), static_cast<std::size_t>(fileCount));
            EXPECT_EQ(out, fullOutput);
            return Outcome::killedAfterTheEnd;
        }
        ADD_FAILURE() << "ended with status " << status;
        return Outcome::finished;
    }
};

// Calls of one kind in a run: those before the first output, which comes after the first
// statement check has put the key hook in place, and the rest.
struct CallCount {
    long beforeFirstOutput = 0;
    long fromFirstOutput = 0;
};

// strace writes one line per call, beginning with the call's name.
CallCount countCalls(const std::string& trace, const std::string& call)
{
    CallCount count;
    bool outputSeen = false;
    for (std::size_t at = 0; at < trace.size();) {
        std::size_t end = trace.find('\n', at);
        if (end == std::string::npos)
            end = trace.size();
        const std::string_view line(trace.data() + at, end - at);
        outputSeen = outputSeen || line.starts_with("write(1, ");
        if (line.starts_with(call + "("))
            ++(outputSeen ? count.fromFirstOutput : count.beforeFirstOutput);
        at = end + 1;
    }
    return count;
}

const std::string arguments = "*.txt [2]";

std::vector<std::string> tracedRun(const std::string& log)
{
    std::string traced = "trace=";
    for (const char* call : landingCalls)
        traced += std::string(traced.size() > 6 ? "," : "") + call;
    return {"strace", "-qq", "-o", log, "-e", traced, "--", topscan, arguments};
}

// strace passes the program's exit status on, and dies of the signal that killed the program.
std::vector<std::string> runWithSignalAt(const std::string& call, long nth, int signalNumber)
{
    return {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
            "-e", "inject=" + call + ":signal=" + std::to_string(signalNumber) + ":when=" + std::to_string(nth),
            "--", topscan, arguments};
}

std::uint32_t seedForThisRun()
{
    constexpr std::uint32_t fixedSeed = 20071007;
    std::uint32_t seed = fixedSeed;
    if (const char* given = std::getenv("TOPSCAN_BREAK_SEED"); given && *given) {
        seed = std::string_view(given) == "random" ? std::random_device{}()
                                                   : static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    }
    std::printf("[  SEED    ] TOPSCAN_BREAK_SEED=%lu\n", static_cast<unsigned long>(seed));
    ::testing::Test::RecordProperty("TOPSCAN_BREAK_SEED", std::to_string(seed));
    return seed;
}

TEST_P(BreakSignalTest, AtARandomMomentTheRunEndsAsABreakWithWholeLines)
{
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed; it lands the signals";
    const int signalNumber = GetParam();
    const std::uint32_t seed = seedForThisRun();
    SCOPED_TRACE("TOPSCAN_BREAK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    // One undisturbed run counts the calls of each kind, and where the key hook is in place.
    std::map<std::string, CallCount> counts;
    {
        TemporaryDirectory dir;
        TemporaryDirectory log;
        writeFiles(dir);
        StartedRun run(dir, tracedRun(log / "calls"), underStrace());
        ASSERT_TRUE(run.started());
        int status = run.waitForEnd();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << run.errors();
        ASSERT_EQ(dir.read("topscan.out"), summaryOf(listed(dir)));
        for (const char* call : landingCalls) {
            counts[call] = countCalls(testing::readFile(log / "calls"), call);
            ASSERT_GT(counts[call].fromFirstOutput, 0) << call;
            ASSERT_LE(counts[call].beforeFirstOutput + counts[call].fromFirstOutput, 65535) << "strace counts " << call
                                                                                              << " calls up to 65535";
        }
    }

    // The calls of each kind after the key hook fall into equal stretches, and each round lands
    // in a stretch of its own, so the landings cover the whole run and the first ones always
    // come well before its end.
    const int kinds = static_cast<int>(std::size(landingCalls));
    const int stretches = runsPerSignal / kinds;
    int brokenOff = 0;
    for (int round = 0; round < runsPerSignal; ++round) {
        const char* call = landingCalls[round % kinds];
        const int stretchIndex = round / kinds;
        const CallCount& calls = counts[call];
        const long stretch = std::max<long>(1, calls.fromFirstOutput / stretches);
        const long nth = calls.beforeFirstOutput + 1 + stretchIndex * stretch +
                         std::uniform_int_distribution<long>(0, stretch - 1)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ": signal at the return of " + call + " call " +
                     std::to_string(nth) + " of " + std::to_string(calls.beforeFirstOutput + calls.fromFirstOutput));
        TemporaryDirectory dir;
        writeFiles(dir);
        StartedRun run(dir, runWithSignalAt(call, nth, signalNumber), underStrace());
        ASSERT_TRUE(run.started());
        int status = run.waitForEnd();
        const Outcome outcome = expectSoundEnding(dir, status, run, signalNumber);
        if (outcome == Outcome::brokenOff)
            ++brokenOff;
        // In the first half of the run an end request breaks it off, whatever it meets there.
        if (2 * stretchIndex < stretches) {
            EXPECT_EQ(outcome, Outcome::brokenOff);
        }
    }
    EXPECT_GE(brokenOff, runsPerSignal / 2);
}

// A command interpreter named by COMSPEC that does each command with topscan-cmd, and at command
// number `stopAt` first tells the test it is there (writing to the FIFO "landed") and then waits
// until the test has sent its signal (reading from the FIFO "go").
class WaitingInterpreter {
public:
    explicit WaitingInterpreter(int stopAt)
    {
        for (const char* fifo : {"landed", "go"})
            ::mkfifo((dir_ / fifo).c_str(), 0600);
        const std::string at = dir_.path().string();
        dir_.write("interpreter", "#!/bin/sh\n"
                                  "count=$(cat '" + at + "/count' 2>/dev/null || echo 0)\n"
                                  "count=$((count + 1))\n"
                                  "echo \"$count\" >'" + at + "/count'\n"
                                  "if [ \"$count\" -eq " + std::to_string(stopAt) + " ]; then\n"
                                  "  echo landed >'" + at + "/landed'\n"
                                  "  read go <'" + at + "/go'\n"
                                  "fi\n"
                                  "exec '" + topscanCmd + "' \"$@\"\n");
        ::chmod((dir_ / "interpreter").c_str(), 0755);
    }

    std::vector<std::string> environment() const
    {
        return testing::environmentWith({"COMSPEC=" + (dir_ / "interpreter"), "LANG=C", "LC_ALL"});
    }

    // Sends the signal while the command waits, then lets it go on. False when the run never
    // came to that command.
    bool signalDuringTheCommand(StartedRun& run, int signalNumber)
    {
        const int landed = ::open((dir_ / "landed").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool arrived = landed >= 0 && run.waitUntilReadable(landed);
        if (landed >= 0)
            ::close(landed);
        if (!arrived)
            return false;
        run.send(signalNumber);
        std::ofstream(dir_ / "go") << "go\n";
        return true;
    }

private:
    TemporaryDirectory dir_;
};

// The commands of a run: the listing, then for each file its copy and the copy of its excerpt.
struct CommandCase {
    const char* title;
    int firstCommand;  // the command for the first file, or the only one
    int step;          // 0: only that one; 2: any file's
};

const CommandCase commandCases[] = {
    {"the listing", 1, 0},
    {"a copy", 2, 2},
    {"an excerpt copy", 3, 2},
};

// A signal that comes while a child interpreter runs a command waits until the command has
// ended, whole; the run then ends as a break. Every command is run by a child here, so fewer
// files do.
TEST_P(BreakSignalTest, DuringAChildInterpretersCommandTheRunEndsAsABreakAfterIt)
{
    fileCount = 20;
    const int signalNumber = GetParam();
    const std::uint32_t seed = seedForThisRun();
    SCOPED_TRACE("TOPSCAN_BREAK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (const CommandCase& command : commandCases) {
        const int stopAt =
            command.firstCommand + command.step * std::uniform_int_distribution<int>(0, fileCount - 1)(random);
        SCOPED_TRACE(std::string("signal during ") + command.title + ", command " + std::to_string(stopAt));
        TemporaryDirectory dir;
        writeFiles(dir);
        WaitingInterpreter interpreter(stopAt);
        StartedRun run(dir, {topscan, arguments}, interpreter.environment());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(interpreter.signalDuringTheCommand(run, signalNumber));
        const int status = run.waitForEnd();
        const Outcome outcome = expectSoundEnding(dir, status, run, signalNumber);
        EXPECT_EQ(count(run.errors(), commandStopped), 0) << "the signal went to the program, not to the child";
        EXPECT_EQ(outcome, Outcome::brokenOff);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& tested) { return std::string(tested.param == SIGINT ? "BreakKey" : "EndRequest"); });

}  // namespace
}  // namespace topscan::e2e
