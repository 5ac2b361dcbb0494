// A break or an end request at a random moment of a run over many files. Whatever the moment,
// the run either ends as a break, with its files closed and holding whole lines, or (when the
// signal came after the last statement check) ends normally.
//
// Set TOPSCAN_BREAK_SEED to repeat the delays of a failed run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

constexpr int fileCount = 300;
constexpr int runsPerSignal = 12;
const std::string interrupted = "*Unterbrochen*";
const std::string commandStopped = "Befehl abgebrochen";

std::string nameOf(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", index);
    return name;
}
std::string firstLineOf(int index)
{
    return "first line of " + std::to_string(index) + std::string(static_cast<std::size_t>(index % 17), '-');
}
std::string excerptOf(int index)
{
    return firstLineOf(index) + "\r\nsecond\r\n";
}

// One run started in the background, with standard output to a file.
class StartedRun {
public:
    StartedRun(const TemporaryDirectory& dir, const std::string& arguments)
    {
        auto environment = withoutComspec();
        std::vector<char*> env;
        for (auto& e : environment)
            env.push_back(e.data());
        env.push_back(nullptr);
        std::string program = topscan;
        char* argv[] = {program.data(), const_cast<char*>(arguments.c_str()), nullptr};

        outPath_ = capture_ / "stdout";
        errPath_ = capture_ / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, env.data()) != 0)
            pid_ = -1;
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
    // The first output comes after the first statement check, so from then on the program's own
    // key hook receives the signals.
    bool waitForFirstOutput()
    {
        for (;;) {
            struct stat status {};
            if (::stat(outPath_.c_str(), &status) == 0 && status.st_size > 0)
                return true;
            int ignored;
            if (::waitpid(pid_, &ignored, WNOHANG) == pid_) {
                reaped_ = true;
                status_ = ignored;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    void send(int signalNumber) { ::kill(pid_, signalNumber); }
    int waitForEnd()
    {
        while (!reaped_) {
            if (::waitpid(pid_, &status_, 0) == pid_)
                reaped_ = true;
        }
        return status_;
    }
    std::string output() const { return testing::readWhole(outPath_); }
    // The interpreter's messages.
    std::string errors() const { return testing::readWhole(errPath_); }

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
    void writeFiles(const TemporaryDirectory& dir)
    {
        for (int i = 0; i < fileCount; ++i)
            dir.write(nameOf(i), excerptOf(i) + "third\r\n");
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
            EXPECT_EQ(listing.substr(at, end - at), nameOf(static_cast<int>(indexes.size())));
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
            if (dir.exists(nameOf(i) + ".lns")) {
                EXPECT_EQ(dir.read(nameOf(i) + ".lns"), excerptOf(i)) << nameOf(i);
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
        const std::string fullOutput = bannerBytes + [] {
            std::string copies;
            for (int i = 0; i < 2 * fileCount; ++i)
                copies += copied;
            return copies;
        }();
        expectWholeExcerpts(dir);
        EXPECT_EQ(out.substr(0, bannerBytes.size()), bannerBytes);

        if (WIFEXITED(status) && WEXITSTATUS(status) == 130) {
            // A break: the summary holds the first lines of the first files, none left out, and
            // every file it names was copied, the last perhaps also the next one.
            EXPECT_TRUE(out.ends_with(interrupted)) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
            // A signal during a command stops that command as well.
            EXPECT_LE(commandsStopped, 1);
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
            // A break that stopped a command ends the run too; a run that went on after a
            // stopped command would report an incomplete result as complete.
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

std::uint32_t seedForThisRun()
{
    if (const char* given = std::getenv("TOPSCAN_BREAK_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

TEST_P(BreakSignalTest, AtARandomMomentTheRunEndsAsABreakWithWholeLines)
{
    const int signalNumber = GetParam();
    const std::uint32_t seed = seedForThisRun();
    SCOPED_TRACE("TOPSCAN_BREAK_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    // One undisturbed run tells how long a run lasts here, so the delays spread over all of it.
    std::chrono::microseconds runLength{};
    {
        TemporaryDirectory dir;
        writeFiles(dir);
        StartedRun run(dir, "*.txt [2]");
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitForFirstOutput());
        auto begin = std::chrono::steady_clock::now();
        int status = run.waitForEnd();
        runLength = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(dir.read("topscan.out"), summaryOf(listed(dir)));
    }
    std::uniform_int_distribution<long> delay(0, runLength.count());

    int brokenOff = 0;
    for (int round = 0; round < runsPerSignal; ++round) {
        TemporaryDirectory dir;
        writeFiles(dir);
        StartedRun run(dir, "*.txt [2]");
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitForFirstOutput());
        const long wait = delay(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", signal after " + std::to_string(wait) + " us");
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        run.send(signalNumber);
        int status = run.waitForEnd();
        if (expectSoundEnding(dir, status, run, signalNumber) == Outcome::brokenOff)
            ++brokenOff;
    }
    // Signals spread over whole runs cannot all come too late; the end request is never lost.
    if (signalNumber == SIGTERM) {
        EXPECT_GT(brokenOff, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "BreakKey" : "EndRequest"); });

}  // namespace
}  // namespace topscan::e2e
