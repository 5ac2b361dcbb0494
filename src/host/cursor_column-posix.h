// Where the terminal's cursor stands when the program starts, so that the banner's fit rule
// counts from there (a shell prompt or a printf without a line end before it). Asked with the
// terminal's cursor position report (ESC [ 6 n) and waited for a tenth of a second.
#pragma once

namespace topscan::host {

// The cursor's column, 1 for the first; 0 where it cannot be learnt safely: standard input and
// output are not the same terminal, the program is not in its foreground, keys typed ahead wait
// in front of where the answer would come, the terminal's output is held, or the terminal does
// not answer in time.
int askCursorColumn();

}  // namespace topscan::host
