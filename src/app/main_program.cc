#include "app/main_program.h"

#include "app/banner.h"
#include "app/command_options.h"
#include "app/count_conversion.h"
#include "app/number_operations.h"
#include "app/statements.h"
#include "app/text_operations.h"
#include "base/ascii_case.h"
#include "base/locale_choice.h"
#include "system/ending.h"

namespace topscan {

namespace {
// The bytes of the command tail with their letters as written, before they become a text (which
// fails with 5 beyond 32767 bytes).
std::string commandTailAsWritten(std::string_view handedTail)
{
    std::string tail;
    std::size_t at = handedTail.find_first_not_of(' ');
    for (; at < handedTail.size() && handedTail[at] != '\r' && handedTail[at] != '\0'; ++at)
        tail += handedTail[at];
    return tail;
}

// The bytes of `part`, a part of `tail`, with their letters as `written` holds them. Case
// changes no byte's position, so the part stands at the same place in both.
std::string partAsWritten(std::string_view written, std::string_view tail, std::string_view part)
{
    if (part.empty())
        return {};
    return std::string(written.substr(static_cast<std::size_t>(part.data() - tail.data()), part.size()));
}

// The environment's entries that say what the locale is: LANG and the LC_ variables.
std::vector<std::string> localeVariables(host::Host& host)
{
    std::vector<std::string> entries;
    host.walkEnvironment([&entries](std::string_view entry) {
        if (entry.starts_with("LANG=") || entry.starts_with("LC_"))
            entries.emplace_back(entry);
        return false;
    });
    return entries;
}
}  // namespace

Text commandTail(std::string_view handedTail)
{
    return Text(base::asciiUpperCased(commandTailAsWritten(handedTail)));
}

void mainProgram(Run& run, const HandOver& handOver)
{
    MainVariables v;
    auto statement = [&run](Statement s) { run.beforeStatement(locationOf(s)); };

    // The options come first: --version writes its line alone, and --unix holds for the banner
    // too. The tail becomes a text only at the selection, so that a tail too long for one still
    // fails after the banner.
    statement(Statement::readOptions);
    const std::string written = commandTailAsWritten(run.host.rawCommandTail());
    const std::string tail = base::asciiUpperCased(written);
    const CommandOptions options = readCommandOptions(tail);
    auto locale = [&run] { return base::localeChoice(localeVariables(run.host)); };
    if (options.request == CommandRequest::version) {
        statement(Statement::writeVersion);
        writeVersion(run.console, locale());
        statement(Statement::endAfterVersion);
        endNormally();
    }
    useLineRules(run, options.lineRules);
    if (options.request == CommandRequest::unknownOption) {
        statement(Statement::writeUnknownOption);
        writeUnknownOption(run.console, locale().language, partAsWritten(written, tail, options.unknownOption));
        statement(Statement::endAfterUnknownOption);
        endRefusingCommandLine();
    }
    v.summaryLines = options.summaryLines;

    statement(Statement::writeTitle);
    run.console.writeConsoleLine(banner::titleLine);
    statement(Statement::setVersion);
    v.versionText = Text(banner::versionText);
    statement(Statement::writeAuthorLine);
    run.console.writeConsoleLine(concat(concat(Text(banner::authorNotice), v.versionText), Text(banner::dateText)).bytes());
    statement(Statement::writeWebLine);
    run.console.writeConsoleLine(banner::webLine);
    statement(Statement::setQuoteChar);
    v.quoteChar = charFromCode(34);
    statement(Statement::setFileSpec);
    v.fileSpec = toLower(trimLeft(trimRight(Text(options.selection))));
    v.selectionAsWritten = trimLeft(trimRight(Text(partAsWritten(written, tail, options.selection))));
    // A failure before the listing is about the selection.
    run.messages.recordSubject(v.selectionAsWritten.bytes());

    statement(Statement::testEmpty);
    if (compareText(v.fileSpec, blanks(textLength(v.fileSpec))) == 0) {
        statement(Statement::closeBeforeUsage);
        run.files.closeFiles({});
        statement(Statement::writeUsage);
        run.console.writeConsoleLine(banner::usageLine);
        if (options.request == CommandRequest::help) {
            statement(Statement::writeHelp);
            writeHelp(run.console, locale());
        }
        statement(Statement::endAfterUsage);
        endNormally();
    }

    statement(Statement::setLineCount);
    v.lineCount = 1;
    statement(Statement::testClosingBracket);
    if (rightPart(v.fileSpec, 1) == Text("]")) {
        statement(Statement::findBracket);
        v.bracketPos = integerToSingle(findText(v.fileSpec, Text(" [")));
        statement(Statement::testBracketPos);
        if (v.bracketPos > 0) {
            statement(Statement::readCount);
            // The bracket's position is a whole number below 32768, so the positions beside it are
            // exact in double precision and need no wider arithmetic.
            v.lineCount = toSingle(textToNumber(midPart(v.fileSpec, toInteger16(double{v.bracketPos} + 2.0), 32767)));
            statement(Statement::testCount);
            if (v.lineCount > 0) {
                statement(Statement::cutFileSpec);
                v.fileSpec = leftPart(v.fileSpec, toInteger16(double{v.bracketPos} - 1.0));
                v.selectionAsWritten = leftPart(v.selectionAsWritten, toInteger16(double{v.bracketPos} - 1.0));
            }
        }
    }

    statement(Statement::handOver);
    handOver(run, v);
}

}  // namespace topscan
