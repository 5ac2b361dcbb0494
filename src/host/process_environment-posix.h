// The environment this process was started with, as "NAME=value" entries in their order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace topscan::host {

std::vector<std::string> processEnvironment();

// Hands the entries to `visit` in order until it answers true, without copying them.
void walkProcessEnvironment(const std::function<bool(std::string_view entry)>& visit);

// The entries as a new program is given them (posix_spawn's last argument).
char** processEnvironmentBlock();

}  // namespace topscan::host
