#include "host/reader_write-posix.h"

#include "host/ending_signal-posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topscan::host::posix {

namespace {

constexpr int readerPatienceMilliseconds = 2000;

enum class Target { regularFile, pipe, other };

Target targetOf(int fd)
{
    struct stat found;
    if (::fstat(fd, &found) != 0)
        return Target::other;
    if (S_ISREG(found.st_mode))
        return Target::regularFile;
    if (S_ISFIFO(found.st_mode) || S_ISSOCK(found.st_mode))
        return Target::pipe;
    return Target::other;
}

// What a pipe holds that its reader has not taken yet; -1 where nothing tells.
int unread(int fd, Target target)
{
    int count = 0;
    if (target == Target::pipe && ::ioctl(fd, FIONREAD, &count) == 0)
        return count;
    return -1;
}

enum class Room { now, never };

// Waits until `fd` has room: as long as the reader takes something within each two seconds, and
// no further ending signal comes.
Room waitForRoom(int fd, Target target)
{
    std::uint32_t signalsBefore = ending_signal::count.load();
    int unreadBefore = unread(fd, target);
    for (;;) {
        pollfd room{fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, readerPatienceMilliseconds);
        if (ready > 0)
            return Room::now;  // also an error on the descriptor: the write then tells what it is
        if (ready < 0 && errno != EINTR)
            return Room::now;
        if (ending_signal::count.load() != signalsBefore)
            return Room::never;
        if (ready == 0) {
            const int unreadNow = unread(fd, target);
            if (unreadNow < 0 || unreadNow >= unreadBefore)
                return Room::never;
            unreadBefore = unreadNow;  // the reader took something: it gets more time
        }
    }
}

bool hasRoomNow(int fd)
{
    pollfd room{fd, POLLOUT, 0};
    return ::poll(&room, 1, 0) != 0;
}

}  // namespace

std::size_t wholeLinesPiece(std::string_view bytes)
{
    if (bytes.size() <= PIPE_BUF)
        return bytes.size();
    const std::size_t lineEnd = bytes.substr(0, PIPE_BUF).rfind('\n');
    return lineEnd == std::string_view::npos ? PIPE_BUF : lineEnd + 1;
}

ssize_t writeToAReader(int fd, std::string_view bytes)
{
    const bool ending = ending_signal::recorded.load();
    // A write of no more than PIPE_BUF bytes is whole on a pipe anyway: it costs no look at the
    // descriptor while the run goes on.
    if (!ending && bytes.size() <= PIPE_BUF)
        return ::write(fd, bytes.data(), bytes.size());
    const Target target = targetOf(fd);
    if (target == Target::regularFile)
        return ::write(fd, bytes.data(), bytes.size());
    const std::size_t piece = target == Target::pipe ? wholeLinesPiece(bytes) : bytes.size();
    if (ending) {
        const bool room = ending_signal::outputAbandoned.load() ? hasRoomNow(fd) : waitForRoom(fd, target) == Room::now;
        if (!room) {
            ending_signal::outputAbandoned = true;
            errno = EAGAIN;
            return -1;
        }
        // With room, a piece of a pipe's size goes in at once and whole.
        return ::write(fd, bytes.data(), std::min<std::size_t>(piece, PIPE_BUF));
    }
    return ::write(fd, bytes.data(), piece);
}

}  // namespace topscan::host::posix
