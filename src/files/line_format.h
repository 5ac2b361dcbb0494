// Text files line by line: what one line read from a file is, and what a written line puts
// into one.
#pragma once

#include "files/file_table.h"
#include "text/text.h"

namespace topscan {

// Replaces `variable` with the next line of input file `number`. A line ends at a CR that does
// not directly follow a stored LF (an LF right after it belongs to no line), at byte 26 or at
// the end of the file; LF bytes stay in the line and NUL bytes are dropped. Under the table's
// Unix line rules an LF ends the line as well, so LF, CR LF and CR are each one line end. Raises
// failure 62 when no data is left, 5 for a line over 32766 bytes and 14 when the texts' memory
// cannot hold it; in those cases the variable keeps its text and the bytes taken so far are
// consumed.
void readLine(FileTable&, int number, Text& variable);

// Puts the bytes of `text` and then the line end into output file `number`: CR LF, or LF alone
// under the table's Unix line rules.
void writeLine(FileTable&, int number, const Text& text);

// `writeLine` of `text` with `name` and a TAB before it, as one line.
void writeNamedLine(FileTable&, int number, const Text& name, const Text& text);

}  // namespace topscan
