#include "app/extraction.h"

#include <array>
#include <optional>
#include <string>

#include "app/joined_text.h"
#include "app/listed_name.h"
#include "app/number_operations.h"
#include "app/selection.h"
#include "app/statements.h"
#include "app/text_operations.h"
#include "files/file_table.h"
#include "files/line_format.h"
#include "system/command_execution.h"
#include "system/ending.h"

namespace topscan {

namespace {

constexpr int listingFile = 1;
constexpr int summaryFile = 2;
constexpr int scratchCopy = 3;
constexpr int excerptFile = 4;

// Whether the listed name is left out: one that is no bare file name of the listed directory, or
// one the listing held before, gets no command; the note on standard error says which, and the
// result lacks a file. `repeats` is empty for a listing that cannot hold a name twice.
bool leftOut(Run& run, std::string_view listedName, ListedRepeats* repeats)
{
    const host::NameFault fault = host::faultOfListedName(listedName, run.files.nameRules());
    std::string note;
    if (fault != host::NameFault::none)
        note = noteOnListedName(fault, listedName);
    else if (repeats != nullptr && repeats->seenBefore(listedName))
        note = noteOnListedName(repeatedNameNote, listedName);
    else
        return false;
    run.console.writeErrorLine(note);
    run.commandResults = CommandResults::someFailed;
    return true;
}
}  // namespace

void extract(Run& run, MainVariables& v)
{
    auto statement = [&run](Statement s) { run.beforeStatement(locationOf(s)); };
    auto& files = run.files;
    const Text read("I"), write("O"), random("R");
    const Text listing(listingName), summary(summaryName), scratch(scratchName), excerpt(excerptName);

    statement(Statement::checkSelection);
    const host::InterpreterCharacters special = run.host.programs().interpreterCharacters();
    // A character that the code page of names cannot hold would select other files, or none.
    if (!run.host.commandTailHeldExactly() || selectionChangesTheCommand(v.fileSpec.bytes(), special)
        || selectionNamesDevice(v.fileSpec.bytes(), files.nameRules()))
        raiseFailure(failure::badFileName);
    statement(Statement::setSelectionDirectory);
    v.selectionDirectory = Text(selectionDirectory(v.selectionAsWritten.bytes(), files));
    // Before anything in the directory changes: a second run there would mix its files with ours.
    statement(Statement::lockDirectory);
    files.lockCurrentDirectory();
    // A listing command that writes nothing must not leave an earlier run's listing to be read.
    statement(Statement::removeListing);
    files.removeFile(listing);
    statement(Statement::runListing);
    // The bundled interpreter's dir lists files only, so a listing it made in this process needs
    // no look at each name for a directory; another interpreter's may name directories.
    const bool listingNamesFilesOnly = commandsRunInThisProcess(run);
    // It lists each directory entry once, too; another interpreter may write two names as one.
    std::optional<ListedRepeats> repeats;
    if (!listingNamesFilesOnly)
        repeats.emplace(files.nameRules().nameCase);
    runCommandLine(run, JoinedText({"dir ", v.fileSpec, " /b >topscan.tmp"}).text());
    statement(Statement::openListing);
    files.openFile(read, listingFile, listing);
    statement(Statement::openSummary);
    files.openFile(write, summaryFile, summary);

    for (;;) {
        statement(Statement::testListingEnd);
        if (files.endOfFile(listingFile) != 0)
            break;
        statement(Statement::readListedName);
        readLine(files, listingFile, v.listedName);
        statement(Statement::testBareName);
        if (leftOut(run, v.listedName.bytes(), repeats ? &*repeats : nullptr))
            continue;
        // A DOS interpreter lists bare names; they are names in the selection's directory.
        statement(Statement::addSelectionDirectory);
        assignConcat(v.listedName, v.selectionDirectory, v.listedName);
        statement(Statement::testOwnFile);
        if (namesOwnFile(v.listedName.bytes(), files))
            continue;
        // Only files are copied: a directory would be copied from inside, a wildcard would join
        // other files together, a name the interpreter expands would copy another file or none.
        statement(Statement::testExaminable);
        if (holdsWildcard(v.listedName.bytes()) || interpreterWouldChange(v.listedName.bytes(), special)) {
            // A file after all, one the interpreter could not name or be handed: the result lacks it.
            run.commandResults = CommandResults::someFailed;
            continue;
        }
        if (!listingNamesFilesOnly && files.namesDirectory(v.listedName))
            continue;
        // A copy that fails must not leave the previous file's copy to be examined again. A copy
        // in this process sees to that itself and writes over the copy in place, which costs no
        // new file per listed file; a child interpreter's copy is made onto no file at all.
        statement(Statement::removeScratchCopy);
        if (!commandsRunInThisProcess(run))
            files.removeFile(scratch);
        statement(Statement::runCopy);
        runCommandLine(run, JoinedText({"copy ", v.quoteChar, v.listedName, v.quoteChar, " topscan.sng"}).text(),
                       host::CommandTarget::scratch);
        statement(Statement::openScratchRandom);
        files.openFile(random, scratchCopy, scratch);
        statement(Statement::testScratchLength);
        if (files.fileLength(scratchCopy) > 0) {
            statement(Statement::closeScratchRandom);
            files.closeFiles({scratchCopy});
            statement(Statement::openScratchInput);
            files.openFile(read, scratchCopy, scratch);
            statement(Statement::testExcerptOpen);
            if (v.lineCount > 1) {
                statement(Statement::openExcerpt);
                files.openFile(write, excerptFile, excerpt);
            }
            statement(Statement::readFirstLine);
            readLine(files, scratchCopy, v.firstLine);
            statement(Statement::testExcerptWrite);
            if (v.lineCount > 1) {
                statement(Statement::writeFirstExcerptLine);
                writeLine(files, excerptFile, v.firstLine);
                statement(Statement::setLoopLimit);
                float loopLimit = v.lineCount;
                statement(Statement::setLineIndex);
                v.lineIndex = 2;
                for (;;) {
                    statement(Statement::testFurtherLine);
                    if (v.lineIndex > loopLimit || files.endOfFile(scratchCopy) != 0)
                        break;
                    statement(Statement::readNextLine);
                    readLine(files, scratchCopy, v.nextLine);
                    statement(Statement::writeNextLine);
                    writeLine(files, excerptFile, v.nextLine);
                    statement(Statement::addLineIndex);
                    v.lineIndex = addSingle(v.lineIndex, 1);
                }
                statement(Statement::closeExcerpt);
                files.closeFiles({excerptFile});
                statement(Statement::runExcerptCopy);
                runCommandLine(
                    run, JoinedText({"copy topscan.ous ", v.quoteChar, v.listedName, ".lns", v.quoteChar}).text());
            }
            statement(Statement::writeSummaryLine);
            writeLine(files, summaryFile, v.firstLine);
        }
        statement(Statement::closeScratch);
        files.closeFiles({scratchCopy});
    }

    statement(Statement::closeListing);
    files.closeFiles({listingFile});
    statement(Statement::closeSummary);
    files.closeFiles({summaryFile});
    statement(Statement::closeAll);
    files.closeFiles({});
    statement(Statement::endRun);
    endNormally();
}

}  // namespace topscan
