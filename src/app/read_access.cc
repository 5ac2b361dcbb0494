#include "app/read_access.h"

#include <string>

#include "app/listed_name.h"
#include "report/failure.h"

namespace topscan {

void ReadAccess::learnSource(std::string_view listedName)
{
    if (!permissions_.keepsPermissionBits())
        return;
    source_ = permissions_.bitsOf(std::string(listedName)).value_or(0);
}

void ReadAccess::narrow(std::string_view name, std::uint32_t allowed)
{
    if (!permissions_.narrowTo(std::string(name), allowed))
        raiseFailure(failure::pathFileAccessError);
}

void ReadAccess::checkScratchCopy()
{
    if (permissions_.keepsPermissionBits())
        narrow(scratchName, source_);
}

void ReadAccess::narrowExcerptFile()
{
    if (permissions_.keepsPermissionBits())
        narrow(excerptName, source_);
}

void ReadAccess::giveExcerptFileTheSourceBits()
{
    if (permissions_.keepsPermissionBits() && !permissions_.setAsCopyOf(std::string(excerptName), source_))
        raiseFailure(failure::pathFileAccessError);
}

std::optional<std::uint32_t> ReadAccess::excerptFileBits() const
{
    if (!permissions_.keepsPermissionBits())
        return std::nullopt;
    return permissions_.bitsOfACopyOf(source_);
}

void ReadAccess::narrowSummary()
{
    if (!permissions_.keepsPermissionBits())
        return;
    const std::uint32_t allows = summaryAllows_ & source_;
    // The summary file itself may allow more than its lines do when the run opens it: its first
    // line narrows it in any case, every later one only when it allows less than those before.
    if (summaryNarrowed_ && allows == summaryAllows_)
        return;
    narrow(summaryName, allows);
    summaryAllows_ = allows;
    summaryNarrowed_ = true;
}

}  // namespace topscan
