/*
 * Gives out the C library's live `environ` array as copied strings, as entries passed one by one,
 * or as the array itself.
 */
#include "host/process_environment-posix.h"

extern char** environ;

namespace topscan::host {

std::vector<std::string> processEnvironment()
{
    std::vector<std::string> entries;
    // `environ` itself can be null, as after clearenv, and then counts as empty.
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

void walkProcessEnvironment(const std::function<bool(std::string_view entry)>& visit)
{
    for (char** entry = environ; entry && *entry; ++entry) {
        if (visit(*entry))
            return;
    }
}

char** processEnvironmentBlock()
{
    // Still the live array, so a later setenv or putenv can change or move it.
    return environ;
}

}  // namespace topscan::host
