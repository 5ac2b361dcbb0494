// Runs a command and writes its peak resident memory in KiB to a file, for machines without
// /usr/bin/time. Used by bench/extraction.sh only; the shell times the run itself.
//   peak_rss OUTPUT_FILE COMMAND [ARGUMENT...]
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_rss OUTPUT_FILE COMMAND [ARGUMENT...]\n");
        return 2;
    }
    pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child)
        return 2;
    // The child's own peak, or that of the largest process it waited for, whichever is larger.
    if (std::FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
