#pragma once

#include "system/run.h"

namespace topscan {

// Writes the fatal report for 9A00h + number and ends the run with exit code 255.
[[noreturn]] void reportFatal(Run&, int number);

}  // namespace topscan
