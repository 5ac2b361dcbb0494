// The extraction: the command interpreter lists the selection, and for every listed name copies
// the file to the scratch copy, whose first line goes into the summary file and whose leading
// lines, when more than one is asked for, go into the name's excerpt.
#pragma once

#include "app/main_program.h"

namespace topscan {

// Never returns: it ends the run normally, or a failure ends it.
[[noreturn]] void extract(Run&, MainVariables&);

}  // namespace topscan
