// Running topscan-cmd as its own process, the way a user or the program's child-process runner
// starts it, optionally under a tool that changes its surroundings (strace, prlimit).
#pragma once

#include "shell_test_support.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace topscan::shell::testing {

struct ProgramRun {
    int status = -1;  // the exit status, or 1000 + the signal that ended it
    std::string output;
    std::string errors;
};

struct ProgramSurroundings {
    std::vector<std::string> wrapper;  // the program and arguments that start topscan-cmd
    std::vector<int> ignoredSignals;   // ignored when topscan-cmd starts, as under nohup
};

// The handles go to files outside the scratch directory's listing: ../ is the scratch itself.
inline ProgramRun runInterpreter(const std::vector<std::string>& arguments, const std::string& input,
                                 const ProgramSurroundings& surroundings = {})
{
    writeFile("../stdin", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "../stdin", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "../stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "../stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = surroundings.wrapper;
    words.emplace_back(TOPSCAN_CMD_BINARY);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // An ignored disposition is what a child inherits through exec; it is put back here at once.
    std::vector<struct sigaction> saved(surroundings.ignoredSignals.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(surroundings.ignoredSignals[i], &ignore, &saved[i]);
    }
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    for (std::size_t i = 0; i < saved.size(); ++i)
        ::sigaction(surroundings.ignoredSignals[i], &saved[i], nullptr);
    ProgramRun run;
    if (spawned == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = readFile("../stdout");
    run.errors = readFile("../stderr");
    return run;
}

}  // namespace topscan::shell::testing
