// Runs a built program as a child in a directory of the test's own and collects exactly what it
// wrote, for the end-to-end tests.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

extern char** environ;

namespace topscan::testing {

struct ProgramResult {
    int exitCode = -1;  // 128 + signal when it was killed
    std::string standardOutput;
    std::string standardError;
};

// The environment of the test, with `changes` ("NAME=value" sets, "NAME" alone removes).
inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    for (const auto& change : changes) {
        auto name = change.substr(0, change.find('='));
        std::erase_if(entries, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            entries.push_back(change);
    }
    return entries;
}

// The null-ended list of pointers posix_spawn takes for argv and the environment; the words must
// outlive it.
inline std::vector<char*> spawnList(const std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (const auto& word : words)
        pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A program that signals its whole process group must get one of its own, or the test gets the
// signal too.
enum class ProcessGroup { shared, own };

// A built program started as a child, with standard output and error going to files, so the
// bytes are exact and nothing is a terminal. `finish` waits for it and collects what it wrote; a
// program never finished is killed at the end.
class StartedProgram {
public:
    StartedProgram(const std::filesystem::path& directory, const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment = environmentWith({}),
                   const std::string& standardInput = "", ProcessGroup group = ProcessGroup::shared)
    {
        capture_.write("stdin", standardInput);
        const std::string outPath = capture_ / "stdout", errPath = capture_ / "stderr", inPath = capture_ / "stdin";

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

        std::vector<char*> args = spawnList(argv), env = spawnList(environment);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (group == ProcessGroup::own) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        if (posix_spawn(&child_, args[0], &actions, &attributes, args.data(), env.data()) != 0)
            child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram()
    {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            int status = 0;
            while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    pid_t pid() const { return child_; }

    ProgramResult finish()
    {
        ProgramResult result;
        if (child_ <= 0)
            return result;
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.standardOutput = readFile(capture_.path() / "stdout");
        result.standardError = readFile(capture_.path() / "stderr");
        return result;
    }

private:
    TemporaryDirectory capture_;
    pid_t child_ = -1;
};

inline ProgramResult runIn(const std::filesystem::path& directory, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment = environmentWith({}),
                           const std::string& standardInput = "", ProcessGroup group = ProcessGroup::shared)
{
    return StartedProgram(directory, argv, environment, standardInput, group).finish();
}

}  // namespace topscan::testing
