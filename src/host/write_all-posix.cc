/*
 * Passes the bytes to the descriptor through a view that shrinks from the front, so empty input
 * succeeds without a system call.
 */
#include "host/write_all-posix.h"

#include "host/system_calls-posix.h"

namespace topscan::host {

bool writeAllBytes(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto written = posix::write(descriptor, bytes.data(), bytes.size());
        if (!written.ok() || written.value == 0)
            return false;
        bytes.remove_prefix(written.value);
    }
    return true;
}

}  // namespace topscan::host
