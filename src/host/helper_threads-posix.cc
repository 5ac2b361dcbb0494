#include "host/helper_threads.h"

#include <signal.h>

namespace topscan::host {

// A new thread takes the mask of the thread that makes it, so the mask is set around its start:
// blocking signals in the thread itself would leave a moment in which one could land there.
std::thread startHelperThread(std::function<void()> work)
{
    sigset_t every;
    sigfillset(&every);
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, &every, &previous);
    try {
        std::thread helper(std::move(work));
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return helper;
    } catch (...) {
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
}

}  // namespace topscan::host
