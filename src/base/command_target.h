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
    // A file the user reads, copied from one of the program's own scratch files: the source must
    // be what the program wrote there, a regular file of this process's user with one name and
    // no link on the way, or the copy is refused. A file another user put at that name between
    // the program's writing and the copy never reaches the target.
    keptWholeFromOwnScratch,
    // The listing, one of the program's own scratch files, which the program reads once the
    // command has run: an interpreter in this process that lends its listing keeps the bytes it
    // wrote there, so that the program takes them instead of reading the file back.
    listing,
};

}  // namespace topscan::base
