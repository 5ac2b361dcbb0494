// The extraction: the command interpreter lists the selection, and for every listed name copies
// the file to the scratch copy, whose first line goes into the summary file and whose leading
// lines, when more than one is asked for, go into the name's excerpt.
#pragma once

#include "app/main_program.h"

namespace topscan {

// Never returns: it ends the run normally, or a failure ends it.
[[noreturn]] void extract(Run&, MainVariables&);

// The program's own scratch and result files; a listing that names one of them does not get it
// examined as one of the selected files.
bool namesOwnFile(std::string_view listedName);

// Whether the selection holds a byte that would make the listing command do more than list: a
// command separator, a pipe or a redirection outside double quotes, or a line feed anywhere.
bool selectionChangesTheCommand(std::string_view fileSpec);

}  // namespace topscan
