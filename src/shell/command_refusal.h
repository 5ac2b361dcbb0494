// A command that cannot go on ends by throwing a refusal; the interpreter's top level writes its
// message to standard error and turns it into a nonzero exit status. Commands therefore never pass
// error results back through their helpers, and cleanup lives in destructors.
#pragma once

#include <string>

namespace topscan::shell {

struct CommandRefusal {
    std::string message;  // code page 437, without a line end
};

[[noreturn]] inline void refuseCommand(std::string message)
{
    throw CommandRefusal{std::move(message)};
}

// The message for a failed write of `name`, chosen by the system's error number: a full disk and a
// file-size limit alike are "no room".
[[noreturn]] void refuseWrite(int error, const std::string& name);

}  // namespace topscan::shell
