// Everything the interpreter carries from one command to the next, in one place: the messages and
// held lines, the parsed line whose storage the next one reuses, and what copies learn and keep for
// the copies after them. Whoever runs the interpreter (topscan-cmd, or TopScan in its own process)
// owns one session for as long as it runs commands and hands it to each command.
#pragma once

#include "shell/command_line.h"
#include "shell/content_copy.h"
#include "shell/copy_target.h"
#include "shell/name_pattern.h"
#include "shell/output.h"

#include <memory>
#include <optional>

namespace topscan::shell {

// What copy keeps between copies.
struct CopyMemory {
    ContentCopier contents;
    TargetMemory targets;
    // The source's and the target's bytes side by side, for a target that may hold the source's
    // bytes already; made at the first such comparison.
    std::unique_ptr<char[]> comparison;
    // What the copy before found at its target.
    TargetFound foundLastTime = TargetFound::fileToReplace;
};

// One UTF-8 sequence under a locale that uses UTF-8, else one byte: what "?" matches.
NameCharacters nameCharactersOfLocale();

struct Session {
    Output output;
    NameCharacters nameCharacters = nameCharactersOfLocale();
    // TopScan runs two commands per listed file: the parsed line keeps the storage of its words
    // from one to the next. No command runs another command line, so one line serves them all.
    CommandLine line;
    CopyMemory copies;
    // Set by "exit": no further command line is read. The status it gave, if any; without one the
    // session ends with the status of the command before.
    bool exitRequested = false;
    std::optional<int> exitStatus;
    // What the last listing command run for the listing target wrote to its target, once it ran
    // to its end; nothing after any other command (see CommandTarget::listing).
    std::optional<std::string> keptListing;
};

}  // namespace topscan::shell
