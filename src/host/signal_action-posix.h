// A signal action that only sets the handler: no flags, and nothing blocked while it runs beyond
// the signal itself. Callers add flags where they want them.
#pragma once

#include <csignal>

namespace topscan::host {

inline struct sigaction withHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    return action;
}

}  // namespace topscan::host
