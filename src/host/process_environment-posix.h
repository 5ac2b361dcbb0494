// The environment this process was started with, as "NAME=value" entries in their order.
#pragma once

#include <string>
#include <vector>

namespace topscan::host {

std::vector<std::string> processEnvironment();

}  // namespace topscan::host
