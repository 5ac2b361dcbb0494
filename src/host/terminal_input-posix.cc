/*
 * Counts and refills a terminal's pending input through ioctl calls.
 */
#include "host/terminal_input-posix.h"

#include <sys/ioctl.h>

namespace topscan::host {

std::size_t bytesWaiting(int terminal)
{
    int count = 0;
    // A failed query reads as nothing waiting.
    return ::ioctl(terminal, FIONREAD, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

void putBackIntoInput(int terminal, std::string_view bytes)
{
    for (char byte : bytes) {
        // TIOCSTI takes one byte per call; the first refusal drops the rest.
        if (::ioctl(terminal, TIOCSTI, &byte) != 0)
            return;
    }
}

}  // namespace topscan::host
