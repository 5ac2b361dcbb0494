#include "shell/copy_target.h"

#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/path_parts.h"

#include <cerrno>

namespace topscan::shell {

namespace {

// Not the process id per copy: the name only has to be unlikely to exist; creating it only when
// nothing is there settles the rest.
std::string uniquePart()
{
    static const std::string processPart = std::to_string(system::processId());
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

bool CopyTarget::createNew(const std::string& targetPath)
{
    // Writing a new target in place spares a look at the target and a rename per copy; TopScan's
    // copies mostly go to names that it has just removed.
    auto created = system::open(targetPath, system::OpenMode::createNew);
    if (!created) {
        lastCreateError_ = created.error().code;
        return false;
    }
    file_.reset(created.value());
    targetPath_ = targetPath;
    writtenPath_ = targetPath;
    return true;
}

void CopyTarget::createOrReplace(const std::string& targetPath, std::optional<std::uint32_t> permissionsToKeep)
{
    if (!permissionsToKeep) {
        if (createNew(targetPath))
            return;
        if (lastCreateError_ != EEXIST)
            refuseWrite(lastCreateError_, targetPath);
        // Created by someone else since it was looked at: replace it like any existing target.
    }
    targetPath_ = targetPath;
    createBeside(permissionsToKeep);
}

void CopyTarget::createBeside(std::optional<std::uint32_t> permissionsToKeep)
{
    replacing_ = true;
    std::string directory = directoryOf(targetPath_);
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt) {
        std::string candidate = directory + ".topscan-cmd." + uniquePart() + ".tmp";
        auto created = system::open(candidate, system::OpenMode::createNew);
        if (!created && created.error().code != EEXIST)
            refuseWrite(created.error().code, targetPath_);
        if (created) {
            file_.reset(created.value());
            writtenPath_ = std::move(candidate);
        }
    }
    if (!file_.isOpen())
        refuseWrite(EEXIST, targetPath_);
    if (permissionsToKeep && *permissionsToKeep != system::newFilePermissions())
        system::fchmod(file_.get(), *permissionsToKeep);
}

CopyTarget::~CopyTarget()
{
    if (!committed_ && !writtenPath_.empty())
        system::unlink(writtenPath_);
}

void CopyTarget::commit()
{
    if (auto closed = file_.close(); !closed)
        refuseWrite(closed.error().code, targetPath_);
    if (replacing_) {
        if (auto renamed = system::rename(writtenPath_, targetPath_); !renamed)
            refuseWrite(renamed.error().code, targetPath_);
    }
    committed_ = true;
}

}  // namespace topscan::shell
