// The bytes waiting in a terminal's input, which belong to whoever reads the terminal after the
// program (the shell) unless the program takes them for itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace topscan::host {

// The bytes the terminal holds for reading now (in canonical mode only its completed lines).
std::size_t bytesWaiting(int terminal);

// Puts bytes the program read back into the terminal's input, in front of what comes after
// them, for whoever reads it next. Where the system allows no program to do that (a kernel that
// keeps TIOCSTI from its users), they are lost.
void putBackIntoInput(int terminal, std::string_view bytes);

}  // namespace topscan::host
