#include "host/system_calls-posix.h"

#include "host/ending_signal-posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace topscan::host::posix {

namespace {

// Whether a call that a signal interrupted is made again when that signal asked the process to
// end. Only a call that can wait for ever on someone else gives up then; the others (a wait for
// a child among them) are made again whatever interrupted them.
enum class WhenEnding { retry, giveUp };

// The one place where an interrupted call is made again. `call` returns the system call's raw
// result, -1 with errno set on failure.
template <typename T, typename Call>
CallResult<T> retryingInterrupted(std::string_view name, Call call, WhenEnding whenEnding = WhenEnding::retry)
{
    while (true) {
        const auto result = call();
        if (result != -1)
            return {static_cast<T>(result), {}};
        if (errno != EINTR || (whenEnding == WhenEnding::giveUp && ending_signal::recorded.load()))
            return {T{}, {name, errno}};
    }
}

// Once the process is ending, a write to anything but a regular file waits for no reader: it is
// made only when the descriptor has room now, and with no more than a pipe takes whole once it
// has room, so the write cannot block. Otherwise it fails with EAGAIN.
ssize_t writeWithoutWaitingOnceEnding(int descriptor, const void* bytes, std::size_t size)
{
    if (!ending_signal::recorded.load())
        return ::write(descriptor, bytes, size);
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        return ::write(descriptor, bytes, size);
    pollfd room{descriptor, POLLOUT, 0};
    const int ready = ::poll(&room, 1, 0);
    if (ready <= 0) {
        if (ready == 0)
            errno = EAGAIN;
        return -1;
    }
    // Also when poll reports an error on the descriptor: the write then tells what is wrong.
    return ::write(descriptor, bytes, std::min<std::size_t>(size, PIPE_BUF));
}

template <typename Call>
CallResult<Nothing> retryingInterruptedStatus(std::string_view name, Call call)
{
    const CallResult<int> result = retryingInterrupted<int>(name, call);
    return {Nothing{}, result.failure};
}

}  // namespace

CallResult<int> open(const char* path, int flags, mode_t mode)
{
    return retryingInterrupted<int>("open", [&] { return ::open(path, flags, mode); });
}

CallResult<std::size_t> read(int descriptor, void* buffer, std::size_t size)
{
    return retryingInterrupted<std::size_t>("read", [&] { return ::read(descriptor, buffer, size); });
}

CallResult<std::size_t> write(int descriptor, const void* bytes, std::size_t size)
{
    return retryingInterrupted<std::size_t>(
        "write", [&] { return writeWithoutWaitingOnceEnding(descriptor, bytes, size); }, WhenEnding::giveUp);
}

CallResult<Nothing> close(int descriptor)
{
    if (::close(descriptor) != 0 && errno != EINTR)
        return {Nothing{}, {"close", errno}};
    return {};
}

CallResult<off_t> lseek(int descriptor, off_t offset, int whence)
{
    return retryingInterrupted<off_t>("lseek", [&] { return ::lseek(descriptor, offset, whence); });
}

CallResult<struct stat> fstat(int descriptor)
{
    struct stat status {};
    const CallResult<int> result = retryingInterrupted<int>("fstat", [&] { return ::fstat(descriptor, &status); });
    return {status, result.failure};
}

CallResult<struct stat> stat(const char* path)
{
    struct stat status {};
    const CallResult<int> result = retryingInterrupted<int>("stat", [&] { return ::stat(path, &status); });
    return {status, result.failure};
}

CallResult<struct stat> lstat(const char* path)
{
    struct stat status {};
    const CallResult<int> result = retryingInterrupted<int>("lstat", [&] { return ::lstat(path, &status); });
    return {status, result.failure};
}

CallResult<int> fcntl(int descriptor, int command, int argument)
{
    return retryingInterrupted<int>("fcntl", [&] { return ::fcntl(descriptor, command, argument); });
}

CallResult<Nothing> flock(int descriptor, int operation)
{
    return retryingInterruptedStatus("flock", [&] { return ::flock(descriptor, operation); });
}

CallResult<Nothing> ftruncate(int descriptor, off_t length)
{
    return retryingInterruptedStatus("ftruncate", [&] { return ::ftruncate(descriptor, length); });
}

CallResult<Nothing> unlink(const char* path)
{
    return retryingInterruptedStatus("unlink", [&] { return ::unlink(path); });
}

CallResult<pid_t> waitpid(pid_t child, int* status, int options)
{
    return retryingInterrupted<pid_t>("waitpid", [&] { return ::waitpid(child, status, options); });
}

CallResult<Nothing> tcsetattr(int descriptor, int when, const termios& settings)
{
    return retryingInterruptedStatus("tcsetattr", [&] { return ::tcsetattr(descriptor, when, &settings); });
}

CallResult<Nothing> tcflush(int descriptor, int queue)
{
    return retryingInterruptedStatus("tcflush", [&] { return ::tcflush(descriptor, queue); });
}

CallResult<int> ppoll(pollfd* descriptors, nfds_t count, const sigset_t* maskWhileWaiting)
{
    const int ready = ::ppoll(descriptors, count, nullptr, maskWhileWaiting);
    if (ready < 0)
        return {0, {"ppoll", errno}};
    return {ready, {}};
}

}  // namespace topscan::host::posix
