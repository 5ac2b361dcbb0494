#pragma once

#include "system/run.h"

namespace topscan {

// Brings the run from the program's entry to the first statement of the main program. Raises the
// start-up reports and failure 7 as failures; ends with a fatal report or at once where the
// machine cannot run the program at all.
void startUp(Run&);

}  // namespace topscan
