/*
 * Answers what the standard streams are connected to and writes bytes to them and to the printer.
 * The constructor settles two things from the environment: whether terminal output is translated
 * to UTF-8 and whether the terminal may be asked for its cursor position. Output passes through
 * one write path, which translates only for a terminal.
 */
#include "host/console_device-posix.h"

#include "host/cursor_column-posix.h"

#include "host/system_calls-posix.h"

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/code_page.h"

namespace topscan::host {

namespace {
// The enumerators' values must be the descriptor numbers themselves, so renumbering StandardHandle
// would redirect output.
int descriptorOf(StandardHandle handle)
{
    return static_cast<int>(handle);
}
// A terminal of no known kind, or a dumb one, answers no request, and a late answer would reach
// the shell as typed keys.
bool answersPositionRequests(const std::vector<std::string>& environment)
{
    for (const std::string& entry : environment) {
        // The first TERM entry decides: "TERM=xterm" gives true, an empty value or "dumb" gives
        // false.
        if (entry.starts_with("TERM="))
            return entry != "TERM=" && entry != "TERM=dumb";
    }
    return false;
}
}  // namespace

PosixConsoleDevice::PosixConsoleDevice(const std::vector<std::string>& environment)
    : utf8Locale_(base::localeUsesUtf8(environment)), terminalAnswers_(answersPositionRequests(environment))
{
}

bool PosixConsoleDevice::isTerminal(StandardHandle handle)
{
    return ::isatty(descriptorOf(handle)) == 1;
}

int PosixConsoleDevice::cursorColumnAtStart()
{
    return terminalAnswers_ ? askCursorColumn() : 0;
}

int PosixConsoleDevice::terminalColumns()
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

bool PosixConsoleDevice::write(StandardHandle handle, std::string_view bytes)
{
    int descriptor = descriptorOf(handle);
    // Declared outside the branch because `bytes` views this buffer until the write is over.
    std::string translated;
    if (utf8Locale_ && handle != StandardHandle::printer && isTerminal(handle)) {
        translated = base::codePage437ToUtf8(bytes);
        bytes = translated;
    }
    return posix::writeAll(descriptor, bytes).ok();
}

bool PosixConsoleDevice::isFileOfStandardOutput(const std::string& name)
{
    if (!standardOutputLookedAt_) {
        // Set before the call, so that a failed look is not repeated either.
        standardOutputLookedAt_ = true;
        const auto status = posix::fstat(descriptorOf(StandardHandle::output));
        if (status && status->kind == posix::FileKind::regular)
            standardOutputFile_.emplace(status->device, status->inode);
    }
    if (!standardOutputFile_)
        return false;
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto status = posix::stat(path);
    // Device and inode together identify the file, so another spelling or a hard link of it
    // matches too.
    return status && status->device == standardOutputFile_->first && status->inode == standardOutputFile_->second;
}

}  // namespace topscan::host
