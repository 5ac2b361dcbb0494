// The message writer and the reports written through it: the failure report, the start-up report
// and the fatal report. All of them go straight to standard output.
#pragma once

#include <string>
#include <string_view>

#include "report/console.h"
#include "report/failure.h"
#include "report/program_location.h"

namespace topscan {

class MessageWriter {
public:
    explicit MessageWriter(Console& console) : console_(console) {}

    // The text for `code` (a failure number is looked up as 1000h plus the number), or the
    // fall-back text when there is none.
    void writeMessage(FailureCode code);
    void writeReportLineEnd();
    void writeBytes(std::string_view bytes) { console_.writeStdoutBytes(bytes); }

    // What the run is working on: a listed file, one of the program's own files, the selection.
    // A failure report is followed by a line on standard error that names it.
    void recordSubject(std::string_view subject) { subject_.assign(subject); }

    // A failure report, with the location for codes below 9800h; a start-up report without it.
    void writeFailureReport(FailureCode code, ProgramLocation where);
    // The fatal report for code 9A00h + number.
    void writeFatalReport(int number);

private:
    Console& console_;
    std::string subject_;
};

// The text the message writer uses for `code`.
std::string_view messageText(FailureCode code);

}  // namespace topscan
