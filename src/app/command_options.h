// What the command tail asks for besides a selection: the help and the version line, and the
// options that go before a selection. The Linux user's conventions (--help, --unix) sit on top
// of the DOS command line here, in one place, working on the tail's text whichever way the host
// made it.
#pragma once

#include <string>
#include <string_view>

#include "files/line_rules.h"
#include "system/run.h"

namespace topscan {

enum class CommandRequest {
    selection,  // a run over a selection (an empty one gives the usage line)
    help,       // the whole tail was --help, -h or /?
    version,    // the whole tail was --version
};

struct CommandOptions {
    CommandRequest request = CommandRequest::selection;
    LineRules lineRules = LineRules::dosText;
    std::string_view selection;  // the tail after its options; empty for help and version
};

// Reads the tail's leading options, letters in any case, each ending at a blank or at the end of
// the tail: `--unix` any number of times, then `--` at most once, which ends the options so that
// a selection may begin with `--`. The first word that is neither begins the selection. Help and
// version are recognised only as the whole tail, blanks around it aside.
CommandOptions readCommandOptions(std::string_view tail);

// The banner's author and version line, which is all that --version writes.
std::string versionLine();

// The lines that follow the usage line when the help is asked for.
void writeHelp(Console&);

// Makes every line the run reads or writes follow `rules`: the text files' lines, the console
// lines and the report lines.
void useLineRules(Run&, LineRules rules);

}  // namespace topscan
