#include "report/failure_report.h"

#include <cstdio>

#include "base/named_message.h"
#include "report/message_table.h"

namespace topscan {

namespace {
constexpr std::string_view moduleName = "TOPSCAN ";

std::string hexWord(std::uint16_t value)
{
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
    return digits;
}
}  // namespace

std::string_view messageText(FailureCode code)
{
    FailureCode key = (code >> 8) == 0 ? message::numberedBase + code : code;
    if (auto text = findMessage(key))
        return *text;
    return *findMessage(message::cannotBeShown);
}

void MessageWriter::writeMessage(FailureCode code)
{
    writeBytes(messageText(code));
}

void MessageWriter::writeReportLineEnd()
{
    writeBytes(console_.lineEnd());
    console_.cursorToNextRow();
}

void MessageWriter::writeFailureReport(FailureCode code, ProgramLocation where)
{
    writeReportLineEnd();
    writeMessage(code);
    if (code < failure::firstStartupReport) {
        // The main program has an empty line-number table, so "Zeile " is always followed by the
        // text that stands where a number would.
        if (code < message::noLineNumber) {
            writeMessage(message::in);
            writeMessage(message::line);
            writeMessage(message::noLineNumber);
        }
        writeMessage(message::module);
        writeBytes(moduleName);
        writeMessage(message::atAddress);
        writeBytes(hexWord(where.segment) + ":" + hexWord(where.offset));
    }
    writeReportLineEnd();
    // The report names a place in the program; this line names the file the user can look at.
    if (code < failure::firstStartupReport && !subject_.empty())
        console_.writeErrorLine(base::namedMessage(messageText(code), subject_));
}

void MessageWriter::writeFatalReport(int number)
{
    writeMessage(message::fatalHead);
    writeMessage(static_cast<FailureCode>(message::fatalBase + number));
}

}  // namespace topscan
