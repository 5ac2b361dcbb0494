/*
 * Keeps the raising of a failed text claim out of the header's inline code.
 */
#include "text/string_space.h"

#include "report/failure.h"

namespace topscan {

void StringSpace::raiseOutOfStringSpace()
{
    raiseFailure(failure::outOfStringSpace);
}

}  // namespace topscan
