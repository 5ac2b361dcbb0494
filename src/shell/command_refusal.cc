/*
 * Turns the error number of a failed write into one of four message texts and throws it with the
 * file's name.
 */
#include "shell/command_refusal.h"

#include "base/named_message.h"
#include "shell/messages.h"

#include <cerrno>

namespace topscan::shell {

void refuseWrite(int error, const std::string& name)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        refuseCommand(base::namedMessage(texts::diskFull, name));
    case ENOENT:
    case ENOTDIR:
        refuseCommand(base::namedMessage(texts::pathNotFound, name));
    case EACCES:
    case EPERM:
    case EROFS:
        refuseCommand(base::namedMessage(texts::accessDenied, name));
    default:
        // Any other number, even 0, ends here, so control never returns to the caller.
        refuseCommand(base::namedMessage(texts::writeFault, name));
    }
}

}  // namespace topscan::shell
