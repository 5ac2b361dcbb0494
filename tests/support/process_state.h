// What state a process is in, as /proc shows it.
#pragma once

#include <sys/types.h>

#include <ios>
#include <string>

#include "support/temporary_directory.h"

namespace topscan::testing {

// The state letter of /proc/PID/stat ('R', 'S', 'T', 'Z' ...), '?' for a process that is gone. A
// process that is reaped while its file is read makes the read fail: gone as well.
inline char processState(pid_t pid)
{
    std::string stat;
    try {
        stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::ios_base::failure&) {
        return '?';
    }
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

}  // namespace topscan::testing
