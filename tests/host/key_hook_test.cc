// The key hook as the signals reach it: while a child runs, while paused, and with no terminal to
// end a pause.
#include "host/key_event_flags.h"
#include "host/keyboard-posix.h"
#include "host/program_starter-posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temporary_directory.h"

namespace topscan::host {
namespace {

using testing::readFile;

class KeyHookTest : public ::testing::Test {
protected:
    KeyHookTest() { keyboard_.takeOver(flags_); }
    ~KeyHookTest() override { keyboard_.giveBack(); }

    testing::TemporaryDirectory directory_{testing::WorkingDirectory::entered};
    KeyEventFlags flags_;
    PosixKeyboard keyboard_;
    PosixProgramStarter starter_;
};

TEST_F(KeyHookTest, WhileAChildRunsABreakAndAnEndRequestAreRecordedAndTheChildRunsToItsEnd)
{
    ASSERT_EQ(starter_.runChildProgram("/bin/sh", {"-c", "kill -INT $PPID; kill -QUIT $PPID; kill -TERM $PPID; "
                                                         "kill -HUP $PPID; echo done > finished"})
                  .refusal,
              0);
    EXPECT_EQ(readFile("finished"), "done\n") << "the child was not disturbed";
    EXPECT_EQ(flags_.breakRequest.load(), 1);
    EXPECT_EQ(flags_.endRequest.load(), 1);
    EXPECT_EQ(flags_.echoRequest.load(), 0) << "the echo key is not seen during a command";
    EXPECT_EQ(flags_.eventPending.load(), 1);
}

TEST_F(KeyHookTest, TheChildStartsWithTheDefaultsAndTheMaskFoundAtStartButIgnoresTheEchoKey)
{
    // As the program does: a closed pipe and a file-size limit must not kill it.
    auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    auto previousSizeLimit = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(starter_.runChildProgram("/bin/sh", {"-c", "grep -E '^Sig(Ign|Blk)' /proc/self/status > sets"}).refusal, 0);
    std::signal(SIGPIPE, previousPipe);
    std::signal(SIGXFSZ, previousSizeLimit);
    const std::string sets = readFile("sets");
    auto value = [&](const std::string& key) {
        std::size_t at = sets.find(key);
        return at == std::string::npos ? ~0ULL : std::strtoull(sets.c_str() + at + key.size(), nullptr, 16);
    };
    auto bit = [](int signal) { return 1ULL << (signal - 1); };
    const unsigned long long changedByTheProgram = bit(SIGINT) | bit(SIGQUIT) | bit(SIGTERM) | bit(SIGHUP)
        | bit(SIGTSTP) | bit(SIGPIPE) | bit(SIGXFSZ);
    // But for the echo key, which is the program's own: the child ignores it.
    EXPECT_EQ(value("SigIgn:") & changedByTheProgram, bit(SIGQUIT)) << sets;
    EXPECT_EQ(value("SigBlk:") & changedByTheProgram, 0u) << sets;
}

TEST_F(KeyHookTest, WhilePausedTheEchoKeyAlsoEndsThePause)
{
    flags_.paused = 1;
    ::raise(SIGQUIT);
    EXPECT_EQ(flags_.echoRequest.load(), 1);
    EXPECT_EQ(flags_.pauseRequest.load(), 1);
    flags_.paused = 0;
    flags_.echoRequest = flags_.pauseRequest = 0;
    ::raise(SIGQUIT);
    EXPECT_EQ(flags_.echoRequest.load(), 1);
    EXPECT_EQ(flags_.pauseRequest.load(), 0) << "not paused: the echo key only";
}

// With no terminal in whose foreground the program is, nothing could end a pause: the pause key
// stops the process as its default action would, and SIGCONT lets it go on with nothing pending.
TEST(KeyHookWithoutTerminal, ThePauseKeyStopsTheProcessUntilItIsContinued)
{
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setpgid(0, 0);  // a process group of its own, in nobody's foreground
        KeyEventFlags flags;
        PosixKeyboard keyboard;
        keyboard.takeOver(flags);
        char byte = 'r';
        (void)!::write(ready[1], &byte, 1);
        while (::read(done[0], &byte, 1) < 0) {
        }
        ::_exit(flags.pauseRequest.load() == 0 && flags.eventPending.load() == 0 ? 0 : 3);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGTSTP);
    // Waited for without blocking: a child that pauses instead would wait for us for ever.
    int status = 0;
    bool stopped = false;
    for (int round = 0; round < 20000 && !stopped; ++round) {
        stopped = ::waitpid(child, &status, WNOHANG | WUNTRACED) == child && WIFSTOPPED(status);
        if (!stopped)
            ::usleep(1000);
    }
    EXPECT_TRUE(stopped) << "stopped by SIGTSTP";
    ::kill(child, SIGCONT);
    (void)!::write(done[1], &byte, 1);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "3: a pause was requested";
    for (int descriptor : {ready[0], ready[1], done[0], done[1]})
        ::close(descriptor);
}

}  // namespace
}  // namespace topscan::host
