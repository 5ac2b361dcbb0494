// What the command tail asks for besides a selection: the help and the version line, and the
// options that go before a selection. The Linux user's conventions (--help, --unix) sit on top
// of the DOS command line here, in one place, working on the tail's text whichever way the host
// made it.
#pragma once

#include <string>
#include <string_view>

#include "app/summary_lines.h"
#include "base/locale_choice.h"
#include "files/line_rules.h"
#include "system/run.h"

namespace topscan {

enum class CommandRequest {
    selection,      // a run over a selection (an empty one gives the usage line)
    help,           // the whole tail was --help, -h or /?
    version,        // the whole tail was --version
    unknownOption,  // a word in the options' place began with -- and is no option
};

struct CommandOptions {
    CommandRequest request = CommandRequest::selection;
    LineRules lineRules = LineRules::dosText;
    SummaryLines summaryLines = SummaryLines::firstLines;
    std::string_view selection;      // the tail after its options; empty for help and version
    std::string_view unknownOption;  // the word that is no option, for that request
};

// Reads the tail's leading options, letters in any case, each ending at a blank or at the end of
// the tail: `--unix` and `--names` any number of times, then `--` at most once, which ends the
// options so that a selection may begin with `--`. Any other word that begins with `--` there is
// an unknown option; the first word that begins otherwise begins the selection. Help and version
// are recognised only as the whole tail, blanks around it aside; elsewhere their words begin the
// selection, as they always did.
CommandOptions readCommandOptions(std::string_view tail);

// The lines that follow the usage line when the help is asked for, in the locale's language and
// encoding. `console` shows code page 437 translated where its device does (a terminal under a
// UTF-8 locale); everywhere else the bytes are put in the locale's encoding here.
void writeHelp(Console& console, base::LocaleChoice locale);

// The version line alone, likewise.
void writeVersion(Console& console, base::LocaleChoice locale);

// The two lines on standard error for an unknown option: what it is, then the usage line.
void writeUnknownOption(Console& console, base::Language language, std::string_view option);

// Makes every line the run reads or writes follow `rules`: the text files' lines, the console
// lines and the report lines.
void useLineRules(Run&, LineRules rules);

}  // namespace topscan
