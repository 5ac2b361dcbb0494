// Text files line by line: what one line read from a file is, and what a written line puts
// into one.
#pragma once

#include "files/file_table.h"
#include "text/text.h"

namespace topscan {

// Replaces `variable` with the next line of input file `number`. A line ends at a CR that does
// not directly follow a stored LF (an LF right after it belongs to no line), at byte 26 or at
// the end of the file; LF bytes stay in the line and NUL bytes are dropped. Raises failure 62
// when no data is left, 5 for a line over 32766 bytes and 14 when the texts' memory cannot hold
// it; in those cases the variable keeps its text and the bytes taken so far are consumed.
void readLine(FileTable&, int number, Text& variable);

// Puts the bytes of `text` and then CR LF into output file `number`.
void writeLine(FileTable&, int number, const Text& text);

}  // namespace topscan
