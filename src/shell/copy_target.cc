#include "shell/copy_target.h"

#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/path_parts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topscan::shell {

namespace {

// Asked once per process: umask can only be read by setting it.
mode_t newFileMode()
{
    static const mode_t mode = [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Not getpid() per copy: the name only has to be unlikely to exist, O_EXCL settles the rest.
std::string uniquePart()
{
    static const std::string processPart = std::to_string(::getpid());
    static unsigned counter = 0;
    return processPart + "." + std::to_string(counter++);
}

}  // namespace

void refuseWrite(int error, const std::string& name)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        refuseCommand(message::naming(message::diskFull, name));
    case ENOENT:
    case ENOTDIR:
        refuseCommand(message::naming(message::pathNotFound, name));
    case EACCES:
    case EPERM:
    case EROFS:
        refuseCommand(message::naming(message::accessDenied, name));
    default:
        refuseCommand(message::naming(message::writeFault, name));
    }
}

bool CopyTarget::createNew(const std::string& targetPath)
{
    // Writing a new target in place spares a look at the target and a rename per copy; TopScan's
    // copies mostly go to names that it has just removed.
    int fd = ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    file_.reset(fd);
    targetPath_ = targetPath;
    writtenPath_ = targetPath;
    return true;
}

void CopyTarget::createOrReplace(const std::string& targetPath, std::optional<mode_t> modeToKeep)
{
    if (!modeToKeep) {
        if (createNew(targetPath))
            return;
        if (errno != EEXIST)
            refuseWrite(errno, targetPath);
        // Created by someone else since it was looked at: replace it like any existing target.
    }
    targetPath_ = targetPath;
    createBeside(modeToKeep);
}

void CopyTarget::createBeside(std::optional<mode_t> modeToKeep)
{
    replacing_ = true;
    std::string directory = directoryOf(targetPath_);
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt) {
        std::string candidate = directory + ".topscan-cmd." + uniquePart() + ".tmp";
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            refuseWrite(errno, targetPath_);
        if (fd >= 0) {
            file_.reset(fd);
            writtenPath_ = std::move(candidate);
        }
    }
    if (!file_.isOpen())
        refuseWrite(EEXIST, targetPath_);
    if (modeToKeep && (*modeToKeep & 07777) != newFileMode())
        ::fchmod(file_.get(), *modeToKeep & 07777);
}

CopyTarget::~CopyTarget()
{
    if (!committed_ && !writtenPath_.empty())
        ::unlink(writtenPath_.c_str());
}

void CopyTarget::commit()
{
    if (!file_.close())
        refuseWrite(errno, targetPath_);
    if (replacing_ && ::rename(writtenPath_.c_str(), targetPath_.c_str()) != 0)
        refuseWrite(errno, targetPath_);
    committed_ = true;
}

}  // namespace topscan::shell
