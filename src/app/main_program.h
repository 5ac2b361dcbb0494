// The main program: the banner, the command tail made into the file selection and the line
// count, the usage line for an empty command line, and the hand-over to the extraction.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/summary_lines.h"
#include "system/run.h"
#include "text/text.h"

namespace topscan {

// The main program's variables; they live for the whole run and start out empty or 0.
struct MainVariables {
    Text versionText;
    Text quoteChar;
    Text fileSpec;
    // The selection with its letters as the user wrote them: on a host whose names are
    // case-sensitive, the directory that listed names are put in must be named that way.
    Text selectionAsWritten;
    float lineCount = 0;
    float bracketPos = 0;
    Text selectionDirectory;  // put in front of a listed name that has no directory of its own
    Text listedName;
    Text firstLine;
    Text nextLine;
    float lineIndex = 0;
    SummaryLines summaryLines = SummaryLines::firstLines;
};

// What the front end hands its result to; the extraction in a real run.
using HandOver = std::function<void(Run&, MainVariables&)>;

// The command tail from the one the host hands over: leading blanks skipped, cut at the first CR
// or NUL, letters a-z upper-cased.
Text commandTail(std::string_view handedTail);

void mainProgram(Run&, const HandOver&);

}  // namespace topscan
