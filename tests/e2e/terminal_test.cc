// The program on a real terminal: the break and pause keys typed into a tmux pane, the key prompt,
// the code page on the screen, and the terminal as the shell gets it back after each ending.
//
// To type a key at a known moment of a run, the summary file is made a named pipe that the test
// reads: once the pipe is full the run holds inside the write of a summary line, which is no
// command, so a key typed then takes effect at the very next statement check, while the extraction
// loop is still going; reading the pipe lets the run go on.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>
#include <regex>

#include "e2e/e2e.h"
#include "support/tmux_session.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;
using testing::TmuxSession;
using testing::waitUntil;

const std::string keyPromptOnScreen = "Beliebige Taste zum Fortsetzen dr\xC3\xBC" "cken";
const std::string keyPromptBytes = "Beliebige Taste zum Fortsetzen dr\x81" "cken";
const std::string interrupted = "*Unterbrochen*";

// The state letter of /proc/<pid>/stat: R, S, T (stopped), Z; '?' once it is gone.
char processState(pid_t pid)
{
    std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

std::string sleepingIn(pid_t pid)
{
    return testing::readFile("/proc/" + std::to_string(pid) + "/wchan");
}

bool stillRunning(pid_t pid)
{
    char state = processState(pid);
    return state != '?' && state != 'Z';
}

// The pause waits for a key with the break key still raising its signal; the key prompt reads
// Ctrl+C as a key. Both read single keys without echo.
bool readsSingleKeys(const termios& settings)
{
    return (settings.c_lflag & (ICANON | ECHO)) == 0;
}
bool inPauseWait(const termios& settings)
{
    return readsSingleKeys(settings) && (settings.c_lflag & ISIG) != 0;
}
bool inKeyPrompt(const termios& settings)
{
    return readsSingleKeys(settings) && (settings.c_lflag & ISIG) == 0;
}

// The summary file as a named pipe of the smallest size, read by the test.
class SummaryPipe {
public:
    explicit SummaryPipe(const TemporaryDirectory& dir)
    {
        std::string path = dir / "topscan.out";
        if (::mkfifo(path.c_str(), 0644) != 0)
            throw std::runtime_error("mkfifo failed");
        // Opened for reading first, without waiting, so the program's opening for writing does
        // not wait either.
        reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::fcntl(reader_, F_SETPIPE_SZ, 4096);
    }
    SummaryPipe(const SummaryPipe&) = delete;
    SummaryPipe& operator=(const SummaryPipe&) = delete;
    ~SummaryPipe() { ::close(reader_); }

    // Takes what is in the pipe now.
    void drain()
    {
        char buffer[8192];
        ssize_t got;
        while ((got = ::read(reader_, buffer, sizeof buffer)) > 0)
            data_.append(buffer, static_cast<std::size_t>(got));
    }
    bool full() const
    {
        int waiting = 0;
        return ::ioctl(reader_, FIONREAD, &waiting) == 0 && waiting >= ::fcntl(reader_, F_GETPIPE_SZ);
    }
    const std::string& data() const { return data_; }

private:
    int reader_ = -1;
    std::string data_;
};

constexpr int fileCount = 200;

std::string firstLineOf(int index)
{
    return "first line of file " + std::to_string(index) + " " + std::string(60, 'x') +
           std::string(static_cast<std::size_t>(index % 13), '.');
}

// How many whole summary lines `summary` holds, when it is exactly the first lines of a prefix
// of the listing; -1 otherwise.
int linesOfAPrefix(const std::string& summary)
{
    std::string expected;
    for (int i = 0; i <= fileCount; ++i) {
        if (expected == summary)
            return i;
        if (i < fileCount)
            expected += firstLineOf(i) + "\r\n";
    }
    return -1;
}

std::string wholeSummary()
{
    std::string all;
    for (int i = 0; i < fileCount; ++i)
        all += firstLineOf(i) + "\r\n";
    return all;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TmuxSession::tmuxPath().empty())
            GTEST_SKIP() << "tmux is not installed";
        // Records its own process id, then becomes the program, so the test can watch it.
        dir.write("run-topscan", "echo $$ >topscan.pid\nexec '" + topscan + "' \"$@\"\n");
        tmux.emplace(dir.path(), std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM=screen", "LANG=C.UTF-8",
                                                            "HOME=" + dir.path().string()});
        ASSERT_TRUE(tmux->waitForScreen("$ ")) << tmux->screen();
    }

    void writeFiles()
    {
        char name[16];
        for (int i = 0; i < fileCount; ++i) {
            std::snprintf(name, sizeof name, "f%03d.txt", i);
            dir.write(name, firstLineOf(i) + "\r\nsecond line\r\n");
        }
    }

    enum class Job { foreground, background };

    // Types one command line: the terminal settings are taken before and after the program,
    // which runs with `arguments` (shell words) and `redirection`, and the exit status is shown.
    void start(const std::string& arguments, const std::string& redirection = "", Job job = Job::foreground)
    {
        std::remove((dir / "topscan.pid").c_str());
        std::remove((dir / "stty.after").c_str());
        exitsBefore_ = exitStatuses().size();
        std::string run = "sh ./run-topscan " + arguments + (redirection.empty() ? "" : " " + redirection);
        if (job == Job::background)
            run += " & wait $!";
        tmux->typeLine("stty -g >stty.before; " + run + "; echo \"[exit $?]\"; stty -g >stty.after");
    }

    // Types any command line and has the shell show its exit status, as `start` does.
    void typeCommand(const std::string& commandLine)
    {
        exitsBefore_ = exitStatuses().size();
        tmux->typeLine(commandLine + "; echo \"[exit $?]\"");
    }

    pid_t topscanPid()
    {
        std::string text;
        waitUntil([&] {
            text = dir.read("topscan.pid");
            return !text.empty() && text != "<missing>" && text.back() == '\n';
        });
        return static_cast<pid_t>(std::atoi(text.c_str()));
    }

    std::vector<int> exitStatuses()
    {
        static const std::regex marker(R"(\[exit ([0-9]+)\])");
        std::vector<int> found;
        std::string screen = tmux->screen();
        for (std::sregex_iterator at(screen.begin(), screen.end(), marker), end; at != end; ++at)
            found.push_back(std::stoi((*at)[1]));
        return found;
    }
    // The exit status of the program that `start` ran, once the shell has shown it.
    std::optional<int> exitStatus()
    {
        auto found = exitStatuses();
        if (found.size() <= exitsBefore_)
            return std::nullopt;
        return found[exitsBefore_];
    }
    std::optional<int> waitForExit()
    {
        waitUntil([&] { return exitStatus().has_value(); });
        return exitStatus();
    }

    // The run sits in the write of a summary line into the full pipe.
    // A run over all files, held while it writes its summary into the full pipe, so that a key
    // surely arrives in the middle of the loop.
    pid_t startHeldInSummaryWrite(const SummaryPipe& summary)
    {
        start("'*.txt'");
        pid_t pid = topscanPid();
        waitUntilHeldInSummaryWrite(pid, summary);
        return pid;
    }

    void waitUntilHeldInSummaryWrite(pid_t pid, const SummaryPipe& summary)
    {
        bool held = waitUntil([&] { return summary.full() && sleepingIn(pid).find("pipe_write") != std::string::npos; });
        if (!held && summary.full() && !stillRunning(pid))
            FAIL() << "the run ended although its summary file could not be written:\n" << tmux->screen();
        if (!held && sleepingIn(pid).find("pipe") == std::string::npos)
            GTEST_SKIP() << "this kernel does not tell where a process sleeps (wchan: " << sleepingIn(pid) << ")";
        ASSERT_TRUE(held) << tmux->screen();
    }

    // The shell got the terminal back as it was: the same settings, echo on, and no key left
    // over in front of what is typed next.
    void expectTerminalAsBefore()
    {
        ASSERT_TRUE(waitUntil([&] { return dir.exists("stty.after") && dir.read("stty.after").ends_with("\n"); }));
        EXPECT_EQ(dir.read("stty.after"), dir.read("stty.before"));
        std::string word = "typed-after-the-run-" + std::to_string(++typedAfter_);
        tmux->typeLine("echo " + word);
        EXPECT_TRUE(tmux->waitForScreen("$ echo " + word + "\n" + word + "\n")) << tmux->screen();
    }

    TemporaryDirectory dir;
    std::optional<TmuxSession> tmux;

private:
    std::size_t exitsBefore_ = 0;
    int typedAfter_ = 0;
};

TEST_F(TerminalTest, BreakKeyEndsTheRunWithItsFilesClosedAndWaitsForAKey)
{
    writeFiles();
    SummaryPipe summary(dir);
    pid_t pid = startHeldInSummaryWrite(summary);
    if (IsSkipped() || HasFatalFailure())
        return;

    tmux->press("C-c");
    // The echoed ^C shows that the terminal has raised the signal; only then may the run go on.
    ASSERT_TRUE(tmux->waitForScreen("^C")) << tmux->screen();
    ASSERT_TRUE(waitUntil([&] {
        summary.drain();
        return tmux->screen().find(keyPromptOnScreen) != std::string::npos;
    })) << tmux->screen();
    summary.drain();

    EXPECT_NE(tmux->screen().find(interrupted + "\n" + keyPromptOnScreen + "\n"), std::string::npos) << tmux->screen();
    EXPECT_TRUE(stillRunning(pid)) << "the prompt waits for a key";
    EXPECT_TRUE(inKeyPrompt(tmux->terminalSettings()));
    EXPECT_FALSE(exitStatus().has_value());

    int lines = linesOfAPrefix(summary.data());
    EXPECT_GE(lines, 4096 / 100) << "at least what filled the pipe";
    EXPECT_LT(lines, fileCount) << "the break came while the loop still had files";
    EXPECT_NE(lines, -1) << "whole first lines of the first listed files:\n" << summary.data();

    tmux->press("x");
    EXPECT_EQ(waitForExit(), 130) << tmux->screen();
    expectTerminalAsBefore();
}

TEST_F(TerminalTest, PauseKeyHoldsTheRunUntilAKeyThatIsConsumed)
{
    writeFiles();
    SummaryPipe summary(dir);
    pid_t pid = startHeldInSummaryWrite(summary);
    if (IsSkipped() || HasFatalFailure())
        return;

    tmux->press("C-z");
    ASSERT_TRUE(tmux->waitForScreen("^Z")) << tmux->screen();
    // Freed from the write, the run holds at the next statement check.
    ASSERT_TRUE(waitUntil([&] {
        summary.drain();
        return inPauseWait(tmux->terminalSettings());
    })) << tmux->screen();
    summary.drain();
    EXPECT_TRUE(stillRunning(pid));
    EXPECT_LT(summary.data().size(), wholeSummary().size()) << "held before the end";
    EXPECT_FALSE(exitStatus().has_value());

    tmux->press("q");
    ASSERT_TRUE(waitUntil([&] {
        summary.drain();
        return exitStatus().has_value();
    })) << tmux->screen();
    summary.drain();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(summary.data(), wholeSummary());
    std::string screen = tmux->screen();
    EXPECT_EQ(screen.find('q', screen.rfind("^Z")), std::string::npos) << "the key is not echoed:\n" << screen;
    expectTerminalAsBefore();
}

struct FailureCase {
    const char* name;
    std::string selection;  // as a shell word
    int exitCode;
    std::string reportOnScreen;
    std::string reportBytes;
    std::string key;  // answers the prompt

    friend void PrintTo(const FailureCase& failureCase, std::ostream* out) { *out << failureCase.name; }
};

class TerminalFailureTest : public TerminalTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TerminalFailureTest, OnTheTerminalTheReportIsFollowedByThePromptThatWaitsForAKey)
{
    start(GetParam().selection);
    pid_t pid = topscanPid();
    ASSERT_TRUE(tmux->waitForScreen(keyPromptOnScreen)) << tmux->screen();
    std::string screen = tmux->screen();
    std::size_t report = screen.find(GetParam().reportOnScreen);
    ASSERT_NE(report, std::string::npos) << screen;
    EXPECT_LT(report, screen.find(keyPromptOnScreen));
    EXPECT_TRUE(stillRunning(pid));
    EXPECT_TRUE(inKeyPrompt(tmux->terminalSettings()));
    EXPECT_FALSE(exitStatus().has_value());

    tmux->press(GetParam().key);
    EXPECT_EQ(waitForExit(), GetParam().exitCode) << tmux->screen();
    expectTerminalAsBefore();
}

TEST_P(TerminalFailureTest, WithStandardOutputRedirectedThereIsNoPrompt)
{
    start(GetParam().selection, ">out.log");
    EXPECT_EQ(waitForExit(), GetParam().exitCode) << tmux->screen();
    std::string out = dir.read("out.log");
    EXPECT_EQ(out.substr(0, bannerBytes.size()), bannerBytes);
    EXPECT_NE(out.find(GetParam().reportBytes), std::string::npos) << out;
    EXPECT_EQ(out.find(keyPromptBytes), std::string::npos) << out;
    expectTerminalAsBefore();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TerminalFailureTest,
    ::testing::Values(FailureCase{"SelectionThatWouldChangeTheCommand", "'*.txt & rm x'", 64,
                                  "Unzul\xC3\xA4ssiger Dateiname in Zeile", "Unzul\x84ssiger Dateiname in Zeile", "q"},
                      FailureCase{"SelectionOf105Bytes", std::string(105, 'a'), 5,
                                  "Unzul\xC3\xA4ssiger Funktionsaufruf in Zeile",
                                  "Unzul\x84ssiger Funktionsaufruf in Zeile", "C-c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalTest, CodePage437ReadsAsUtf8OnTheScreenAndStaysBytesInAFile)
{
    start("'a&b'");
    ASSERT_TRUE(tmux->waitForScreen(keyPromptOnScreen)) << tmux->screen();
    EXPECT_TRUE(tmux->waitForScreen("\nUnzul\xC3\xA4ssiger Dateiname in Zeile")) << tmux->screen();
    tmux->press("q");
    ASSERT_EQ(waitForExit(), 64);

    start("'a&b'", ">out.log");
    ASSERT_EQ(waitForExit(), 64);
    std::string out = dir.read("out.log");
    EXPECT_NE(out.find("\r\nUnzul\x84ssiger Dateiname in Zeile"), std::string::npos) << out;
    EXPECT_EQ(out.find("\xC3\xA4"), std::string::npos) << "nothing translated into a file";
    expectTerminalAsBefore();
}

TEST_F(TerminalTest, InterpreterMessagesReadAsUtf8OnTheScreenAndStayBytesInAFile)
{
    typeCommand("'" + topscanCmd + "' /C 'copy a b /a'");
    EXPECT_TRUE(tmux->waitForScreen("Ung\xC3\xBCltiger Schalter - /a")) << tmux->screen();
    ASSERT_TRUE(waitForExit().has_value()) << tmux->screen();

    typeCommand("'" + topscanCmd + "' /C 'copy a b /a' 2>err.log");
    ASSERT_TRUE(waitForExit().has_value()) << tmux->screen();
    EXPECT_EQ(dir.read("err.log"), "Ung\x81ltiger Schalter - /a\r\n");
}

TEST_F(TerminalTest, NormalEndGivesTheTerminalBackUntouched)
{
    dir.write("a.txt", "one\r\ntwo\r\n");
    start("'*.txt [2]'");
    EXPECT_EQ(waitForExit(), 0) << tmux->screen();
    EXPECT_EQ(dir.read("a.txt.lns"), "one\r\ntwo\r\n");
    EXPECT_EQ(tmux->screen().find(keyPromptOnScreen), std::string::npos);
    expectTerminalAsBefore();
}

// A job in the background may read the terminal's settings but not set them: the terminal
// would stop it until it is brought to the foreground.
TEST_F(TerminalTest, BackgroundRunEndsWithoutStoppingForTheTerminal)
{
    dir.write("a.txt", "one\r\n");
    start("'*.txt'", ">out.log", Job::background);
    pid_t pid = topscanPid();
    EXPECT_EQ(waitForExit(), 0) << "state " << processState(pid) << "\n" << tmux->screen();
    if (processState(pid) == 'T')
        ::kill(pid, SIGKILL);
    EXPECT_EQ(dir.read("out.log"), bannerBytes + copied);
    expectTerminalAsBefore();
}

TEST_F(TerminalTest, EndRequestToABackgroundRunEndsItLikeABreak)
{
    writeFiles();
    SummaryPipe summary(dir);
    start("'*.txt'", ">out.log", Job::background);
    pid_t pid = topscanPid();
    waitUntilHeldInSummaryWrite(pid, summary);
    if (IsSkipped() || HasFatalFailure())
        return;

    ::kill(pid, SIGTERM);
    bool ended = waitUntil([&] {
        summary.drain();
        return exitStatus().has_value() || processState(pid) == 'T';
    });
    summary.drain();
    EXPECT_TRUE(ended);
    EXPECT_NE(processState(pid), 'T') << "stopped for the terminal";
    if (processState(pid) == 'T')
        ::kill(pid, SIGKILL);
    EXPECT_EQ(waitForExit(), 130) << tmux->screen();
    std::string out = dir.read("out.log");
    EXPECT_TRUE(out.ends_with(copied + interrupted)) << out;
    int lines = linesOfAPrefix(summary.data());
    EXPECT_NE(lines, -1) << summary.data();
    EXPECT_LT(lines, fileCount);
    expectTerminalAsBefore();
}

}  // namespace
}  // namespace topscan::e2e
