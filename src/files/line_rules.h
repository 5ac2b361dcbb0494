// Which bytes end the lines of the text files a run reads and writes.
#pragma once

namespace topscan {

// (Not named `unix`: GNU dialects of C++ predefine that as a macro.)
enum class LineRules {
    // CR, CR LF and LF CR end a line read, LF alone does not; lines are written with CR LF.
    dosText,
    // LF, CR LF and CR each end one line read; lines are written with LF.
    unixText,
};

}  // namespace topscan
