// The host's system calls, one wrapper per call. Each wrapper retries a call that a signal
// interrupted (EINTR) where the call can be made again, and hands back either its result or the
// call's name with errno, so that no caller reads errno itself or writes its own retry loop.
#pragma once

#include "host/host.h"

#include <csignal>
#include <cstddef>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

namespace topscan::host::posix {

// A call's result, or the call's name and errno when it failed.
template <typename T>
struct CallResult {
    T value{};
    HostError failure;

    bool ok() const { return failure.error == 0; }
    int error() const { return failure.error; }
};

// For calls that give back nothing but whether they worked.
struct Nothing {};

CallResult<int> open(const char* path, int flags, mode_t mode = 0);
CallResult<std::size_t> read(int descriptor, void* buffer, std::size_t size);
// Once a signal has asked the process to end, a write is not made again after EINTR, and one to
// anything but a regular file fails with EAGAIN instead of waiting for room (it may store fewer
// bytes than asked): the end must not wait for a reader that never comes.
CallResult<std::size_t> write(int descriptor, const void* bytes, std::size_t size);
// Not retried: the descriptor is released whatever close answers, and a second close could
// release a descriptor that another part of the program has opened meanwhile. EINTR is no failure.
CallResult<Nothing> close(int descriptor);
CallResult<off_t> lseek(int descriptor, off_t offset, int whence);
CallResult<struct stat> fstat(int descriptor);
CallResult<struct stat> stat(const char* path);
CallResult<struct stat> lstat(const char* path);
CallResult<int> fcntl(int descriptor, int command, int argument);
CallResult<Nothing> flock(int descriptor, int operation);
CallResult<Nothing> ftruncate(int descriptor, off_t length);
CallResult<Nothing> unlink(const char* path);
CallResult<pid_t> waitpid(pid_t child, int* status, int options);
CallResult<Nothing> tcsetattr(int descriptor, int when, const termios& settings);
CallResult<Nothing> tcflush(int descriptor, int queue);
// Not retried: a wait that a signal ends is the point of waiting this way.
CallResult<int> ppoll(pollfd* descriptors, nfds_t count, const sigset_t* maskWhileWaiting);

}  // namespace topscan::host::posix
