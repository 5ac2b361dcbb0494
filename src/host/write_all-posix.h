// Writing a whole byte sequence to a file descriptor: the system may take fewer bytes per call
// (a pipe, a terminal, a signal in between), so the rest is handed over again.
#pragma once

#include <string_view>

namespace topscan::host {

// False when a write is refused or stores nothing; what was written before stays written.
bool writeAllBytes(int descriptor, std::string_view bytes);

}  // namespace topscan::host
