// Console output is not checked: a standard output nobody reads any more must not end the run
// before the files are written.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

// Starts the program with its standard output on a pipe whose read end is already closed, so that
// a write there raises SIGPIPE or fails with EPIPE, then checks the exit code and both result
// files.
TEST(ClosedOutputTest, RunCompletesWhenStandardOutputIsABrokenPipe)
{
    testing::TemporaryDirectory dir;
    dir.write("a.txt", "first\r\nsecond\r\n");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // File actions run in the child before the program is executed, so a relative program path
    // would be looked up from dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    auto environment = withoutComspec();
    std::vector<char*> env;
    // The pointers lead into the strings of environment, which must stay unchanged until the spawn
    // returns.
    for (auto& entry : environment)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::string selection = "*.txt [2]";
    char* argv[] = {const_cast<char*>(topscan.c_str()), selection.data(), nullptr};
    pid_t child;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // A SIGPIPE left at its default action would show here, and WEXITSTATUS has a meaning only
    // after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("topscan.out"), "first\r\n");
    EXPECT_EQ(dir.read("a.txt.lns"), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace topscan::e2e
