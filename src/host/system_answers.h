// What both hosts' answer tables are told besides the error itself: what the program was doing.
// Each host turns its own error numbers into the answers DOS would have given in
// system_answers-posix.* and system_answers-win32.*, as answerForSystemError.
#pragma once

#include "host/host.h"

namespace topscan::host {

// What the program was doing when the host refused: some errors mean something else while a
// file is being created or positioned.
enum class FileOperation { opening, creating, transfer, positioning };

}  // namespace topscan::host
