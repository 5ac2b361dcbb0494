#include "host/cursor_column-posix.h"

#include "host/system_calls-posix.h"
#include "host/terminal_calls-posix.h"
#include "host/terminal_input-posix.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace topscan::host {

namespace {

constexpr auto answerDeadline = std::chrono::milliseconds(100);
constexpr std::string_view positionRequest = "\x1b[6n";

// The answer comes on the input of the terminal the request went to.
bool inputAndOutputAreOneTerminalWeOwn()
{
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1)
        return false;
    struct stat input {};
    struct stat output {};
    if (::fstat(STDIN_FILENO, &input) != 0 || ::fstat(STDOUT_FILENO, &output) != 0 || input.st_rdev != output.st_rdev)
        return false;
    // A background job that set the terminal would be stopped for it.
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// The column of an answer "ESC [ row ; column R" at the end of `bytes`, and where it starts.
std::optional<int> columnOfAnswer(std::string_view bytes, std::size_t& answerStart)
{
    answerStart = bytes.rfind("\x1b[");
    if (answerStart == std::string_view::npos || bytes.back() != 'R')
        return std::nullopt;
    const std::size_t semicolon = bytes.find(';', answerStart);
    if (semicolon == std::string_view::npos)
        return std::nullopt;
    int column = 0;
    for (std::size_t at = semicolon + 1; at + 1 < bytes.size(); ++at) {
        if (bytes[at] < '0' || bytes[at] > '9' || column > 10000)
            return std::nullopt;
        column = column * 10 + (bytes[at] - '0');
    }
    return column > 0 ? std::optional<int>(column) : std::nullopt;
}

// Reads until the answer is complete or the deadline has passed; keys typed meanwhile come in
// front of it.
std::string readAnswer()
{
    const auto deadline = std::chrono::steady_clock::now() + answerDeadline;
    std::string bytes;
    while (bytes.size() < 64 && (bytes.empty() || bytes.back() != 'R')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (input.revents & POLLIN) == 0)
            break;
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) != 1)
            break;
        bytes += byte;
    }
    return bytes;
}

}  // namespace

int askCursorColumn()
{
    if (!inputAndOutputAreOneTerminalWeOwn())
        return 0;
    termios found{};
    if (::tcgetattr(STDIN_FILENO, &found) != 0)
        return 0;
    // The answer must be neither echoed nor held back for a line end.
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (!posix::tcsetattr(STDIN_FILENO, TCSANOW, raw))
        return 0;
    int column = 0;
    // Keys typed ahead would stand in front of the answer, and reading through them would take
    // them from the shell: the question is not asked then; nor when the terminal's output is
    // held (Ctrl+S), where the question itself would wait.
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (bytesWaiting(STDIN_FILENO) == 0 && ::poll(&output, 1, 0) == 1 && (output.revents & POLLOUT) != 0
        && posix::writeAll(STDOUT_FILENO, positionRequest)) {
        const std::string bytes = readAnswer();
        std::size_t answerStart = bytes.size();
        if (const auto answered = columnOfAnswer(bytes, answerStart)) {
            column = *answered;
            putBackIntoInput(STDIN_FILENO, std::string_view(bytes).substr(0, answerStart));
        } else {
            putBackIntoInput(STDIN_FILENO, bytes);
        }
    }
    posix::tcsetattr(STDIN_FILENO, TCSANOW, found);
    return column;
}

}  // namespace topscan::host
