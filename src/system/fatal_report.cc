/*
 * Flushes the console, writes the report, then throws to reach the end sequence.
 */
#include "system/fatal_report.h"

#include "system/ending.h"

namespace topscan {

void reportFatal(Run& run, int number)
{
    run.console.flush();
    run.messages.writeFatalReport(number);
    throw RunEnded{Ending::fatalReport};
}

}  // namespace topscan
