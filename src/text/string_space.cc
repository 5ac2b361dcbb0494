#include "text/string_space.h"

#include "report/failure.h"

namespace topscan {

void StringSpace::claimForText(std::size_t bytes)
{
    if (!tryClaim(bytes))
        raiseFailure(failure::outOfStringSpace);
}

bool StringSpace::tryClaim(std::size_t bytes)
{
    if (!hasRoomFor(bytes))
        return false;
    inUse_ += bytes;
    return true;
}

}  // namespace topscan
