// What the program does with the file a command writes: a word that the program, which knows,
// and the bundled interpreter, which acts on it, share.
#pragma once

namespace topscan::base {

enum class CommandTarget {
    // A file the user reads: it appears only complete.
    keptWhole,
    // One of the program's own scratch files, read again only after a command that succeeded: an
    // interpreter in this process may write it over in place.
    scratch,
};

}  // namespace topscan::base
