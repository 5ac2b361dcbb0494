// Runs a built program as a child in a directory of the test's own and collects exactly what it
// wrote, for the end-to-end tests.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A program that signals its whole process group must get one of its own, or the test gets the
// signal too.
enum class ProcessGroup { shared, own };

// Standard output and error go to files, so the bytes are exact and nothing is a terminal.
inline ProgramResult runIn(const std::filesystem::path& directory, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment = environmentWith({}),
                           const std::string& standardInput = "", ProcessGroup group = ProcessGroup::shared)
{
    TemporaryDirectory capture;
    capture.write("stdin", standardInput);
    std::string outPath = capture / "stdout", errPath = capture / "stderr", inPath = capture / "stdin";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    std::vector<char*> args, env;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (group == ProcessGroup::own) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }

    pid_t child;
    ProgramResult result;
    int spawned = posix_spawn(&child, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return result;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standardOutput = readFile(outPath);
    result.standardError = readFile(errPath);
    return result;
}

}  // namespace topscan::testing
