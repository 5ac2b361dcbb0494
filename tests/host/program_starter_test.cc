#include "host/program_starter-posix.h"

#include "host/key_event_flags.h"
#include "host/keyboard-posix.h"
#include "host/signals_around_command-posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temporary_directory.h"

namespace topscan::host {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> interruptionFlag{false};

// Runs `command` as the bundled interpreter runs its commands: in this process, inside the signal
// state set up for that.
void runInThisProcess(int (*command)(std::string_view), std::string_view text)
{
    SignalsAroundCommandInProcess signals(interruptionFlag);
    command(text);
}

int emptyCommand(std::string_view)
{
    return 0;
}

using testing::readFile;

void writeScript(const fs::path& name, const std::string& body, fs::perms permissions)
{
    std::ofstream(name) << "#!/bin/sh\n" << body;
    fs::permissions(name, permissions);
}

// A signal state to compare before and after a command.
struct SignalState {
    struct sigaction interrupt {};
    struct sigaction quit {};
    sigset_t mask;

    static SignalState now()
    {
        SignalState state;
        sigaction(SIGINT, nullptr, &state.interrupt);
        sigaction(SIGQUIT, nullptr, &state.quit);
        pthread_sigmask(SIG_SETMASK, nullptr, &state.mask);
        return state;
    }
    bool operator==(const SignalState& other) const
    {
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
            if (sigismember(&mask, signal) != sigismember(&other.mask, signal))
                return false;
        }
        return interrupt.sa_handler == other.interrupt.sa_handler && quit.sa_handler == other.quit.sa_handler;
    }
};

void recordingHandler(int) {}

class ProgramStarterTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory directory_{testing::WorkingDirectory::entered};
    PosixProgramStarter starter_;
};

TEST_F(ProgramStarterTest, HandsTheArgumentsOverUnchanged)
{
    // /proc/self/cmdline of the shell shows its argv exactly, argv[0] included.
    std::vector<std::string> arguments = {"-c", "cat /proc/$$/cmdline > seen", "a b", "", "\"q\"", "*.txt", "$HOME"};
    ASSERT_EQ(starter_.runChildProgram("/bin/sh", arguments).refusal, 0);
    std::string expected = std::string("/bin/sh") + '\0';
    for (const auto& argument : arguments)
        expected += argument + '\0';
    EXPECT_EQ(readFile("seen"), expected);
}

TEST_F(ProgramStarterTest, RunsAScriptInTheCurrentDirectoryWithTheEnvironment)
{
    writeScript("script", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > out\nprintf '%s' \"$TOPSCAN_TEST\" >> out\n",
                fs::perms::owner_all);
    ::setenv("TOPSCAN_TEST", "present", 1);
    ASSERT_EQ(starter_.runInterpreter(directory_ / "script", "/C dir *.txt /b >topscan.tmp").refusal, 0);
    ::unsetenv("TOPSCAN_TEST");
    EXPECT_EQ(readFile("out"), "[/C][dir *.txt /b >topscan.tmp]present");
}

TEST_F(ProgramStarterTest, AnswersWithTheRefusalCodeWhenNothingRuns)
{
    writeScript("not-executable", "touch ran\n", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream("no-format") << "just text\n";
    fs::permissions("no-format", fs::perms::owner_all);
    fs::create_directory("folder");
    const std::pair<std::string, std::uint16_t> cases[] = {
        {"missing", refusal::fileNotFound},
        {"", refusal::fileNotFound},
        {"not-executable", refusal::accessDenied},
        {"no-format", refusal::accessDenied},
        {"folder", refusal::accessDenied},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        const InterpreterAnswer answer = starter_.runChildProgram(path.empty() ? path : directory_ / path, {});
        EXPECT_EQ(answer.refusal, code);
        EXPECT_EQ(answer.origin.call, "posix_spawn") << "the refusal keeps the call that met it";
        EXPECT_NE(answer.origin.code, 0);
    }
    EXPECT_FALSE(fs::exists("ran"));
}

// The echo key belongs to the program: a child never dies of Ctrl+\\, with or without the key hook.
TEST_F(ProgramStarterTest, ChildGetsTheBreakKeyAndIgnoresTheEchoKey)
{
    // The child reports its own and its parent's signal sets as the kernel keeps them.
    ASSERT_EQ(starter_.runChildProgram("/bin/sh", {"-c", "exec grep -E '^Sig(Ign|Blk)' /proc/self/status /proc/$PPID/status > sets"}).refusal, 0);
    auto value = [](const std::string& text, const std::string& key) {
        std::size_t at = text.find(key);
        return at == std::string::npos ? 0ULL : std::strtoull(text.c_str() + at + key.size(), nullptr, 16);
    };
    std::string sets = readFile("sets");
    auto bit = [](int signal) { return 1ULL << (signal - 1); };
    std::string self = "/proc/" + std::to_string(::getpid()) + "/status:";
    unsigned long long childIgnored = value(sets.substr(0, sets.find(self)), "SigIgn:");
    unsigned long long childBlocked = value(sets.substr(0, sets.find(self)), "SigBlk:");
    unsigned long long parentIgnored = value(sets.substr(sets.find(self)), "SigIgn:");
    unsigned long long parentBlocked = value(sets.substr(sets.find(self)), "SigBlk:");
    EXPECT_EQ(childIgnored & (bit(SIGINT) | bit(SIGQUIT)), bit(SIGQUIT)) << sets;
    EXPECT_EQ(childBlocked & (bit(SIGTERM) | bit(SIGHUP)), 0u) << sets;
    EXPECT_EQ(parentIgnored & (bit(SIGINT) | bit(SIGQUIT)), bit(SIGINT) | bit(SIGQUIT)) << sets;
    EXPECT_EQ(parentBlocked & (bit(SIGTERM) | bit(SIGHUP)), bit(SIGTERM) | bit(SIGHUP)) << sets;
}

TEST_F(ProgramStarterTest, UnderTheKeyHookTheChildIgnoresTheEchoKeyOnly)
{
    KeyEventFlags flags;
    PosixKeyboard keyboard;
    keyboard.takeOver(flags);
    ASSERT_EQ(starter_.runChildProgram("/bin/sh", {"-c", "exec grep -E '^SigIgn' /proc/self/status > sets"}).refusal, 0);
    keyboard.giveBack();
    std::string sets = readFile("sets");
    unsigned long long ignored = std::strtoull(sets.c_str() + sets.find(':') + 1, nullptr, 16);
    auto bit = [](int signal) { return 1ULL << (signal - 1); };
    EXPECT_EQ(ignored & (bit(SIGINT) | bit(SIGQUIT) | bit(SIGTERM) | bit(SIGHUP) | bit(SIGTSTP)), bit(SIGQUIT)) << sets;
    struct sigaction quit {};
    sigaction(SIGQUIT, nullptr, &quit);
    EXPECT_EQ(quit.sa_handler, SIG_DFL) << "the program's own disposition is back";
}

TEST_F(ProgramStarterTest, PutsTheSignalStateBackAfterEitherKindOfCommand)
{
    struct sigaction own {};
    own.sa_handler = recordingHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction savedInterrupt {};
    sigaction(SIGINT, &own, &savedInterrupt);
    SignalState before = SignalState::now();
    starter_.runChildProgram("/bin/true", {});
    EXPECT_TRUE(SignalState::now() == before);
    starter_.runChildProgram("missing", {});
    EXPECT_TRUE(SignalState::now() == before);
    runInThisProcess(&emptyCommand, "dir");
    EXPECT_TRUE(SignalState::now() == before);
    sigaction(SIGINT, &savedInterrupt, nullptr);
}

TEST_F(ProgramStarterTest, BreakSentToTheProcessGroupStopsOnlyTheChild)
{
    // In a process of its own, made leader of its own group, so the break reaches nobody else.
    pid_t tester = ::fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        ::setpgid(0, 0);
        PosixProgramStarter starter;
        starter.runChildProgram("/bin/sh", {"-c", "kill -INT 0; kill -QUIT 0; sleep 5"});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tester, &status, 0), tester);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(ProgramStarterTest, StoppedChildHandsTheTerminalBackUnderJobControl)
{
    // A session of its own on a pseudo terminal: its leader plays the user's shell, a job in the
    // foreground group runs the command, whose child stops itself as if by Ctrl+Z.
    int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
        GTEST_SKIP() << "no pseudo terminal to be had";
    std::string terminalName = ::ptsname(terminal);
    pid_t session = ::fork();
    ASSERT_GE(session, 0);
    if (session == 0) {
        ::setsid();
        int controlling = ::open(terminalName.c_str(), O_RDWR);
        ::alarm(60);
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            std::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(controlling, ::getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
            PosixProgramStarter starter;
            starter.runChildProgram("/bin/sh", {"-c", "kill -STOP $$; echo resumed > resumed"});
            ::_exit(fs::exists("resumed") ? 0 : 3);
        }
        ::setpgid(job, job);
        int status = 0;
        if (::waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status))
            ::_exit(4);
        // Only the job is continued: waking its child is the job's own business.
        ::kill(job, SIGCONT);
        if (::waitpid(job, &status, 0) != job)
            ::_exit(5);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(session, &status, 0), session);
    ::close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: child never resumed, 4: job did not stop";
}

// A command in this process, seen from inside: what it finds while it runs.
struct InsideView {
    bool flagClearAtStart = false;
    bool interruptCaught = false;
    bool endRequestsHeld = false;
    bool flagSetByBreak = false;
    std::string text;
};
InsideView insideView;

int observingInterpreter(std::string_view text)
{
    insideView.flagClearAtStart = !interruptionFlag.load();
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    insideView.interruptCaught = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    insideView.endRequestsHeld = sigismember(&mask, SIGTERM) && sigismember(&mask, SIGHUP);
    ::kill(::getpid(), SIGINT);
    insideView.flagSetByBreak = interruptionFlag.load();
    insideView.text = text;
    return 0;
}

TEST_F(ProgramStarterTest, ACommandInThisProcessTurnsTheBreakKeyIntoItsFlag)
{
    interruptionFlag = true;  // left over from an earlier command
    SignalState before = SignalState::now();
    runInThisProcess(&observingInterpreter, "copy a b");
    EXPECT_TRUE(insideView.flagClearAtStart);
    EXPECT_TRUE(insideView.interruptCaught);
    EXPECT_TRUE(insideView.endRequestsHeld);
    EXPECT_TRUE(insideView.flagSetByBreak);
    EXPECT_EQ(insideView.text, "copy a b");
    EXPECT_TRUE(SignalState::now() == before);
    interruptionFlag = false;
}

// Under the program's key hook nothing is changed around a command; the hook itself routes the
// keys: the break key to the command and to the next statement check, the echo key nowhere, an
// end request to the next statement check only (the command runs to its end).
int keysDuringCommand(std::string_view)
{
    insideView.flagClearAtStart = !interruptionFlag.load();
    for (int signal : {SIGINT, SIGQUIT, SIGTERM})
        ::kill(::getpid(), signal);
    insideView.flagSetByBreak = interruptionFlag.load();
    return 0;
}

TEST_F(ProgramStarterTest, UnderTheKeyHookABreakOrEndRequestStopsTheCommandInThisProcessAndIsRecorded)
{
    KeyEventFlags flags;
    PosixKeyboard keyboard;
    keyboard.takeOver(flags);
    interruptionFlag = true;
    insideView = {};
    runInThisProcess(&keysDuringCommand, "copy a b");
    EXPECT_TRUE(insideView.flagClearAtStart);
    EXPECT_TRUE(insideView.flagSetByBreak);
    EXPECT_EQ(flags.breakRequest.load(), 1);
    EXPECT_EQ(flags.echoRequest.load(), 0);
    EXPECT_EQ(flags.endRequest.load(), 1);
    EXPECT_EQ(flags.eventPending.load(), 1);

    // After the command the break key reaches the run alone.
    interruptionFlag = false;
    flags.breakRequest = 0;
    ::kill(::getpid(), SIGINT);
    EXPECT_EQ(flags.breakRequest.load(), 1);
    EXPECT_FALSE(interruptionFlag.load());
    keyboard.giveBack();
}

}  // namespace
}  // namespace topscan::host
