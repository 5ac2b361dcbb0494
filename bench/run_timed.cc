// Runs a command and prints its wall time in seconds, its peak resident memory in KiB and the
// processor time (user and system) it took in seconds, all taken here around the child alone (no
// shell in between), with standard input from /dev/null and standard output and error into the
// given files.
//   run_timed [--loop N] STDOUT_FILE STDERR_FILE COMMAND [ARGUMENT...]
// With --loop the command runs N times one after another and the time printed is that of one
// run on average (the processor time too), for start-up costs far below a millisecond. The exit status is that of the
// (last) run, 128 + signal for a run killed by a signal. Used by bench/least-work.sh only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
double now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
}  // namespace

int main(int argc, char** argv)
{
    long loops = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--loop") == 0) {
        loops = std::strtol(argv[2], nullptr, 10);
        first = 3;
    }
    if (argc - first < 3 || loops < 1) {
        std::fprintf(stderr, "usage: run_timed [--loop N] STDOUT_FILE STDERR_FILE COMMAND [ARGUMENT...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, argv[first], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&actions, 2, argv[first + 1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    char** command = argv + first + 2;

    int status = 0;
    long peak = 0;
    double processor = 0;
    const double start = now();
    for (long run = 0; run < loops; ++run) {
        pid_t child = 0;
        if (posix_spawnp(&child, command[0], &actions, nullptr, command, environ) != 0) {
            std::perror("run_timed: spawn");
            return 2;
        }
        struct rusage usage {};
        if (::wait4(child, &status, 0, &usage) != child)
            return 2;
        if (usage.ru_maxrss > peak)
            peak = usage.ru_maxrss;
        processor += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    const double seconds = (now() - start) / static_cast<double>(loops);
    std::printf("%.6f %ld %.6f\n", seconds, peak, processor / static_cast<double>(loops));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
