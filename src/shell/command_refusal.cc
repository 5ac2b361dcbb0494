#include "shell/command_refusal.h"

#include "shell/messages.h"

#include <cerrno>

namespace topscan::shell {

void refuseWrite(int error, const std::string& name)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        refuseCommand(texts::naming(texts::diskFull, name));
    case ENOENT:
    case ENOTDIR:
        refuseCommand(texts::naming(texts::pathNotFound, name));
    case EACCES:
    case EPERM:
    case EROFS:
        refuseCommand(texts::naming(texts::accessDenied, name));
    default:
        refuseCommand(texts::naming(texts::writeFault, name));
    }
}

}  // namespace topscan::shell
