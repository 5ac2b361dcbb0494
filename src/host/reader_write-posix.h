// Writing to a reader that is slow or gone: standard output on a pipe, a FIFO or a terminal. A
// pipe receives whole lines only: every write hands it at most what it takes in one piece
// (PIPE_BUF bytes), up to a line end, so a write that a signal breaks off leaves nothing half
// written. Once a signal has asked the process to end, a write waits for room a bounded time:
// while the reader takes anything at all the rest goes out whole; once it has taken nothing for
// two seconds, or a second ending signal has come, what would have to wait is dropped, at a line
// end, now and for every later write, so that the end never waits for a reader that never comes.
#pragma once

#include <string_view>
#include <sys/types.h>

namespace topscan::host::posix {

// As ::write: the bytes handed over (perhaps fewer than `bytes`), or -1 with errno set (EAGAIN
// for output dropped on the way out).
ssize_t writeToAReader(int fd, std::string_view bytes);

// How much of `bytes` goes in one write to a pipe: all of it when it fits in PIPE_BUF, else up
// to the last line end within PIPE_BUF bytes, else PIPE_BUF bytes of a line that long.
std::size_t wholeLinesPiece(std::string_view bytes);

}  // namespace topscan::host::posix
