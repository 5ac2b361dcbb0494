#include "shell/copy_target.h"

#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/path_parts.h"

#include <cerrno>

namespace topscan::shell {

CopyTarget::CopyTarget(TargetMemory& memory, const std::string& targetPath, const std::string& shownPath,
                       TargetFound found, std::uint32_t permissions, TargetCreation creation)
    : memory_(memory), targetPath_(targetPath), shownPath_(shownPath), directory_(directoryOf(targetPath)), found_(found)
{
    auto& withoutUnnamed = memory_.directoryWithoutUnnamedFiles;
    if (creation == TargetCreation::unnamedWhereOffered && withoutUnnamed != directory_) {
        auto created = system::openUnnamed(directory_, memory_.naming);
        if (created) {
            file_.reset(created.value());
            unnamed_ = true;
        } else if (created.error().code == EOPNOTSUPP) {
            withoutUnnamed = directory_;
        } else {
            refuseWrite(created.error().code, shownPath_);
        }
    }
    if (!unnamed_ && creation == TargetCreation::unnamedOnly)
        return;
    if (!unnamed_)
        createHidden();
    // Before a byte is written, so that the bytes are never readable by more people than they
    // will be.
    if (permissions != (0666 & ~memory_.fileCreationMask)) {
        if (auto changed = system::fchmod(file_.get(), permissions); !changed)
            refuseWrite(changed.error().code, shownPath_);
    }
}

// Not the process id per copy: the name only has to be unlikely to exist; creating it only when
// nothing is there settles the rest.
std::string CopyTarget::hiddenCandidate()
{
    return directory_ + ".topscan-cmd." + std::to_string(system::processId()) + "." +
           std::to_string(memory_.hiddenNamesMade++) + ".tmp";
}

void CopyTarget::createHidden()
{
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt) {
        std::string candidate = hiddenCandidate();
        auto created = system::open(candidate, system::OpenMode::createNew);
        if (!created && created.error().code != EEXIST)
            refuseWrite(created.error().code, shownPath_);
        if (created) {
            file_.reset(created.value());
            hiddenPath_ = std::move(candidate);
        }
    }
    if (!file_.isOpen())
        refuseWrite(EEXIST, shownPath_);
}

// An unnamed file gets a hidden name first when it is to replace a file: a name can be put over
// another one only by renaming.
void CopyTarget::nameHidden()
{
    for (int attempt = 0; attempt < 100 && hiddenPath_.empty(); ++attempt) {
        std::string candidate = hiddenCandidate();
        auto named = system::giveName(file_.get(), candidate, memory_.naming);
        if (named)
            hiddenPath_ = std::move(candidate);
        else if (named.error().code != EEXIST)
            refuseWrite(named.error().code, shownPath_);
    }
    if (hiddenPath_.empty())
        refuseWrite(EEXIST, shownPath_);
}

void CopyTarget::forgetHidden()
{
    if (!hiddenPath_.empty())
        system::unlink(hiddenPath_);
    hiddenPath_.clear();
}

CopyTarget::~CopyTarget()
{
    forgetHidden();
}

bool CopyTarget::commitUnderFreeName()
{
    if (auto named = system::giveName(file_.get(), targetPath_, memory_.naming); !named) {
        if (named.error().code == EEXIST)
            return false;
        refuseWrite(named.error().code, shownPath_);
    }
    if (auto closed = file_.close(); !closed) {
        system::unlink(targetPath_);
        refuseWrite(closed.error().code, shownPath_);
    }
    return true;
}

void CopyTarget::commit()
{
    bool namedInPlace = false;
    if (unnamed_) {
        if (found_ == TargetFound::nothing) {
            auto named = system::giveName(file_.get(), targetPath_, memory_.naming);
            if (named)
                namedInPlace = true;
            else if (named.error().code != EEXIST)
                refuseWrite(named.error().code, shownPath_);
            // Created by someone else since it was looked at: replaced like any existing target.
        }
        if (!namedInPlace)
            nameHidden();
    }
    if (auto closed = file_.close(); !closed) {
        if (namedInPlace)
            system::unlink(targetPath_);
        refuseWrite(closed.error().code, shownPath_);
    }
    if (!namedInPlace) {
        if (auto renamed = system::rename(hiddenPath_, targetPath_); !renamed)
            refuseWrite(renamed.error().code, shownPath_);
        hiddenPath_.clear();
    }
}

}  // namespace topscan::shell
