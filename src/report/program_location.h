// Where in the main program a failure arose: the place just after the main program's call of the
// service that failed. Each statement of the main program has a fixed address, so a report names
// the same place on every run.
#pragma once

#include <cstdint>

namespace topscan {

struct ProgramLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

}  // namespace topscan
