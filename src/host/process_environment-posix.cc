#include "host/process_environment-posix.h"

extern char** environ;

namespace topscan::host {

std::vector<std::string> processEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

}  // namespace topscan::host
