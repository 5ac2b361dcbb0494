// The excerpt's further lines, copied from the scratch copy to the excerpt file in runs of many
// lines where nothing but the program sees the two files until the excerpt file is closed: with
// the bundled interpreter in this process. The files, the failures and where they are reported
// are those of the further-lines loop reading and writing line by line; a break or a pause is
// acted on between runs, where the excerpt file holds whole lines.
#pragma once

#include <cstdint>

#include "app/main_program.h"

namespace topscan {

// How many lines the further-lines loop takes at most for `loopLimit`, counting from 2 in single
// precision: beyond 2^24 adding 1 no longer changes the count, which never passes the limit then.
inline constexpr std::uint64_t everyLine = UINT64_MAX;
std::uint64_t furtherLinesWanted(float loopLimit);

// The loop from its first test on, with the first line read from `scratchCopy` and written to
// `excerptFile`, both open.
void copyFurtherLinesInBulk(Run&, float loopLimit, int scratchCopy, int excerptFile);

}  // namespace topscan
