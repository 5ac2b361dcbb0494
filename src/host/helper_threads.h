// Threads that work beside the program's own, such as readers of files ahead of their turn. They
// start with every signal blocked: a break, a hang-up or a stop reaches the main thread, which
// acts on it at its own points, never a helper in the middle of a call.
#pragma once

#include <functional>
#include <thread>

namespace topscan::host {

// Throws std::system_error where the system refuses another thread.
std::thread startHelperThread(std::function<void()> work);

}  // namespace topscan::host
