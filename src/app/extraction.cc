#include "app/extraction.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/direct_extraction.h"
#include "app/further_lines_in_bulk.h"
#include "app/held_listing.h"
#include "app/joined_text.h"
#include "app/listed_name.h"
#include "app/number_operations.h"
#include "app/read_access.h"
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

// A file that a command wrote and the program reads back must be the one the command made: a
// plain file of this user with no second name. Another user who may write the directory could
// otherwise have put a file of their own at the name in between.
void requireOwnFile(Run& run, int number)
{
    host::DirectoryFiles* files = run.host.directoryFiles();
    if (files == nullptr || !files->tellsOwnersOfChannels())
        return;
    const host::FactsAnswer status = files->facts(run.files.channel(number).handle);
    if (!status.answer || status.facts.kind != host::FileKind::regular || status.facts.links != 1 ||
        !status.facts.ownedByThisUser)
        raiseFailure(failure::permissionDenied);
}

// A file's line in the summary: its first line, after its name and a TAB when names are asked for.
void writeSummaryLine(FileTable& files, const MainVariables& v, const Text& firstLine)
{
    if (v.summaryLines == SummaryLines::namedFirstLines)
        writeNamedLine(files, summaryFile, v.listedName, firstLine);
    else
        writeLine(files, summaryFile, firstLine);
}

// The constant pieces of the three commands; the length of a command is known from them before
// it is joined.
constexpr char listingStart[] = "dir ";
constexpr char listingEnd[] = " /b >topscan.tmp";
constexpr char copyStart[] = "copy ";
constexpr char copyEnd[] = " topscan.sng";
constexpr char excerptCopyStart[] = "copy topscan.ous ";
constexpr char excerptEnding[] = ".lns";

template <std::size_t size>
constexpr std::size_t lengthOf(const char (&)[size])
{
    return size - 1;
}

// Failure 5 before anything changes for the listed file when one of its commands (the copy, and
// with excerpts the excerpt copy) is longer than the interpreter takes.
void refuseCommandsBeyondTheLimit(Run& run, const MainVariables& v)
{
    const std::size_t name = v.listedName.length() + 2 * v.quoteChar.length();
    refuseCommandBeyondTheLimit(run, lengthOf(copyStart) + name + lengthOf(copyEnd));
    if (v.lineCount > 1)
        refuseCommandBeyondTheLimit(run, lengthOf(excerptCopyStart) + name + lengthOf(excerptEnding));
}

// Failure 75 when a directory stands at one of the program's own names: a copy onto the scratch
// copy would put the file into it, and nothing the program writes belongs in one.
void refuseDirectoriesAtOwnNames(Run& run)
{
    for (const std::string_view own : {listingName, summaryName, scratchName, excerptName}) {
        if (run.files.namesDirectory(Text(own)))
            raiseFailure(failure::pathFileAccessError);
    }
}

// Whether the excerpt of the listed file can be copied to its name: a directory there would get
// the excerpt file put into it. One that cannot is named on standard error, and the result lacks it.
bool excerptTargetTaken(Run& run, const MainVariables& v)
{
    const std::string target = std::string(v.listedName.bytes()) + excerptEnding;
    if (!run.files.namesDirectory(Text(target)))
        return false;
    run.console.writeErrorLine(noteOnListedName(excerptTargetIsDirectoryNote, target));
    run.commandResults = CommandResults::someFailed;
    return true;
}

// Opens the listing as file 1: from the bytes the interpreter lent, or from the file it wrote,
// which must be one of this user's.
void openListing(Run& run, const std::optional<HeldListing>& held)
{
    if (held) {
        run.files.openHeldInput(listingFile, Text(listingName), held->bytes());
        return;
    }
    run.files.openFile(Text("I"), listingFile, Text(listingName));
    requireOwnFile(run, listingFile);
}

// Looks through the listing, once or twice, for the excerpts an earlier run left beside the listed
// files: the lent names where they are known, else the listing open as the listing file, read
// through and opened again for the names to be examined.
ListedExcerpts findListedExcerpts(Run& run, MainVariables& v, const std::optional<HeldListing>& held)
{
    auto statement = [&run](Statement s) { run.beforeStatement(locationOf(s)); };
    auto& files = run.files;
    ListedExcerpts excerpts;
    auto lookThrough = [&](auto note) {
        if (held && held->namesKnown()) {
            // The same steps as reading them, over the names already taken apart; the listing
            // file is left unread.
            for (const std::string_view name : held->names()) {
                statement(Statement::testListingEndForExcerpts);
                statement(Statement::readNameForExcerpts);
                note(name);
            }
            statement(Statement::testListingEndForExcerpts);
            statement(Statement::reopenListing);
            return;
        }
        for (;;) {
            statement(Statement::testListingEndForExcerpts);
            if (files.endOfFile(listingFile) != 0)
                break;
            statement(Statement::readNameForExcerpts);
            readLine(files, listingFile, v.listedName);
            note(v.listedName.bytes());
        }
        statement(Statement::reopenListing);
        files.closeFiles({listingFile});
        openListing(run, held);
    };
    lookThrough([&excerpts](std::string_view name) { excerpts.noteName(name); });
    if (excerpts.anyCandidates())
        lookThrough([&excerpts](std::string_view name) { excerpts.noteSource(name); });
    return excerpts;
}

// Lists one word of the selection into the listing file and opens it as file 1. An interpreter in
// this process lends what it listed, which is then read instead of the file: `held`.
void listSelectionWord(Run& run, MainVariables& v, const SelectionWord& word, std::optional<HeldListing>& held)
{
    auto statement = [&run](Statement s) { run.beforeStatement(locationOf(s)); };
    auto& files = run.files;
    statement(Statement::setSelectionDirectory);
    run.messages.recordSubject(word.asWritten);
    v.selectionDirectory = Text(selectionDirectory(word.asWritten, files));
    // A listing command that writes nothing must not leave an earlier listing to be read.
    statement(Statement::removeListing);
    files.removeFile(Text(listingName));
    statement(Statement::runListing);
    runCommandLine(run, JoinedText(run.textScratch, {listingStart, Text(word.listed), listingEnd}).text(),
                   CommandTarget::listing);
    statement(Statement::openListing);
    run.messages.recordSubject(listingName);
    held.reset();
    if (std::optional<std::string> lent = takeLentListing(run))
        held.emplace(std::move(*lent));
    openListing(run, held);
}

// The files one listing names, examined in its order; the listing is open as file 1 and the
// summary as file 2.
// With `direct`, the files are read and their excerpts written here where the copies allow it.
void examineListedFiles(Run& run, MainVariables& v, const ListedExcerpts& excerpts, ReadAccess& access,
                        DirectExtraction* direct)
{
    auto statement = [&run](Statement s) { run.beforeStatement(locationOf(s)); };
    auto& files = run.files;
    const Text read("I"), write("O"), random("R");
    const Text scratch(scratchName), excerpt(excerptName);
    const host::InterpreterCharacters special = run.host.programs().interpreterCharacters();
    // A listing by an interpreter whose dir lists files only needs no look at each name for a
    // directory; another interpreter's may name directories.
    const bool listingNamesFilesOnly = interpreterGuarantees(run, InterpreterGuarantee::listsFilesOnly);
    // One that lists each directory entry once needs no memory of the names; another interpreter
    // may write two names as one.
    std::optional<ListedRepeats> repeats;
    if (!interpreterGuarantees(run, InterpreterGuarantee::listsEachEntryOnce))
        repeats.emplace(files.nameRules().nameCase);

    // From the excerpt file's bits to the excerpt copy command, once the excerpt file is closed.
    const auto excerptCopy = [&] {
        statement(Statement::setExcerptBits);
        access.giveExcerptFileTheSourceBits();
        statement(Statement::testExcerptTarget);
        if (!excerptTargetTaken(run, v)) {
            statement(Statement::runExcerptCopy);
            runCommandLine(run, JoinedText(run.textScratch, {excerptCopyStart, v.quoteChar, v.listedName, excerptEnding, v.quoteChar})
                                    .text(),
                           CommandTarget::keptWholeFromOwnScratch);
        }
    };
    // The file's line in the summary once its first line is read; an empty file's where names are
    // asked for.
    const auto summaryLine = [&](bool firstLineRead) {
        if (firstLineRead) {
            statement(Statement::narrowSummaryBits);
            access.narrowSummary();
            statement(Statement::writeSummaryLine);
            writeSummaryLine(files, v, v.firstLine);
        } else if (v.summaryLines == SummaryLines::namedFirstLines) {
            statement(Statement::narrowSummaryBits);
            access.narrowSummary();
            statement(Statement::writeEmptyFileLine);
            writeSummaryLine(files, v, Text());
        }
    };

    for (;;) {
        statement(Statement::testListingEnd);
        if (files.endOfFile(listingFile) != 0)
            break;
        statement(Statement::readListedName);
        run.messages.recordSubject(listingName);
        readLine(files, listingFile, v.listedName);
        statement(Statement::testBareName);
        if (leftOut(run, v.listedName.bytes(), repeats ? &*repeats : nullptr))
            continue;
        statement(Statement::testOwnExcerpt);
        if (excerpts.isExcerpt(v.listedName.bytes()))
            continue;
        // A DOS interpreter lists bare names; they are names in the selection's directory.
        statement(Statement::addSelectionDirectory);
        assignConcat(run.textScratch, v.listedName, v.selectionDirectory, v.listedName);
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
        statement(Statement::testCommandLengths);
        refuseCommandsBeyondTheLimit(run, v);
        // A copy that fails must not leave the previous file's copy to be examined again. An
        // interpreter that removes a failed scratch copy itself writes over the copy in place,
        // which costs no new file per listed file; any other's copy is made onto no file at all.
        statement(Statement::removeScratchCopy);
        run.messages.recordSubject(v.listedName.bytes());
        if (!interpreterGuarantees(run, InterpreterGuarantee::removesFailedScratchCopy))
            files.removeFile(scratch);
        // A copy of the file standard output goes to finds in it what was written before: the
        // confirmations held back for a block go out first.
        statement(Statement::writeHeldOutputForCopy);
        // The copy's work done here sees to that itself, through the file it opened.
        if (direct) {
            const DirectExtraction::Outcome done = direct->examine(run, v, access, excerptCopy);
            if (done != DirectExtraction::Outcome::leftToSteps) {
                summaryLine(done == DirectExtraction::Outcome::firstLineRead);
                statement(Statement::closeScratch);
                continue;
            }
        }
        if (run.host.console().isFileOfStandardOutput(std::string(v.listedName.bytes())))
            run.console.writeHeldOutput();
        statement(Statement::runCopy);
        runCommandLine(run,
                       JoinedText(run.textScratch, {copyStart, v.quoteChar, v.listedName, v.quoteChar, copyEnd}).text(),
                       CommandTarget::scratch);
        statement(Statement::learnSourceBits);
        access.learnSource(v.listedName.bytes());
        statement(Statement::openScratchRandom);
        files.openFile(random, scratchCopy, scratch);
        requireOwnFile(run, scratchCopy);
        statement(Statement::checkScratchBits);
        access.checkScratchCopy();
        statement(Statement::testScratchLength);
        if (files.fileLength(scratchCopy) > 0) {
            statement(Statement::closeScratchRandom);
            files.closeFiles({scratchCopy});
            statement(Statement::openScratchInput);
            files.openFile(read, scratchCopy, scratch);
            requireOwnFile(run, scratchCopy);
            statement(Statement::testExcerptOpen);
            if (v.lineCount > 1) {
                statement(Statement::openExcerpt);
                files.openFile(write, excerptFile, excerpt);
                statement(Statement::narrowExcerptBits);
                access.narrowExcerptFile();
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
                // In this process nothing sees the two files until the excerpt file is closed:
                // the lines go over in runs.
                if (direct) {
                    copyFurtherLinesInBulk(run, loopLimit, scratchCopy, excerptFile);
                } else {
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
                }
                statement(Statement::closeExcerpt);
                files.closeFiles({excerptFile});
                excerptCopy();
            }
            summaryLine(true);
        } else {
            summaryLine(false);
        }
        statement(Statement::closeScratch);
        files.closeFiles({scratchCopy});
    }
}

}  // namespace

void extract(Run& run, MainVariables& v)
{
    auto statement = [&run](Statement s) { run.beforeStatement(locationOf(s)); };
    auto& files = run.files;

    statement(Statement::checkSelection);
    const host::InterpreterCharacters special = run.host.programs().interpreterCharacters();
    // A character that the code page of names cannot hold would select other files, or none.
    if (!run.host.commandTailHeldExactly() || selectionChangesTheCommand(v.fileSpec.bytes(), special)
        || selectionNamesDevice(v.fileSpec.bytes(), files.nameRules()))
        raiseFailure(failure::badFileName);
    // Each word is listed on its own, so that the names listed for it are found in its directory.
    statement(Statement::splitSelection);
    const std::vector<SelectionWord> words = selectionWords(v.fileSpec.bytes(), v.selectionAsWritten.bytes(), special);
    for (const SelectionWord& word : words)
        refuseCommandBeyondTheLimit(run, lengthOf(listingStart) + word.listed.size() + lengthOf(listingEnd));
    // Before anything in the directory changes: a second run there would mix its files with ours.
    statement(Statement::lockDirectory);
    files.lockCurrentDirectory();
    statement(Statement::testOwnDirectories);
    refuseDirectoriesAtOwnNames(run);
    bool summaryOpen = false;
    ReadAccess access(run.host.permissions());
    // The word's listing as the interpreter lent it; it outlives the direct work, which reads
    // ahead through its names.
    std::optional<HeldListing> held;
    // With the bundled interpreter in this process, each file the copies would have copied is read
    // once, through a descriptor of its word's directory; what runs the commands is known once the
    // first listing has run.
    std::unique_ptr<DirectExtraction> direct;
    bool directOffered = false;
    for (const SelectionWord& word : words) {
        listSelectionWord(run, v, word, held);
        if (!directOffered) {
            direct = DirectExtraction::offer(run);
            directOffered = true;
        }
        if (direct)
            direct->enterWord(v.selectionDirectory.bytes(),
                              held ? held->names() : std::span<const std::string_view>());
        if (!summaryOpen) {
            statement(Statement::openSummary);
            run.messages.recordSubject(summaryName);
            files.openFile(Text("O"), summaryFile, Text(summaryName));
            // Whatever ends the run, SIGKILL and a file-size limit included, the summary on disk
            // ends with a whole line.
            files.writeOutAtLineEnds(summaryFile);
            run.messages.recordSubject(listingName);
            summaryOpen = true;
        }
        const ListedExcerpts excerpts = findListedExcerpts(run, v, held);
        examineListedFiles(run, v, excerpts, access, direct.get());
        if (direct)
            direct->leaveWord();
        statement(Statement::closeListing);
        run.messages.recordSubject(listingName);
        files.closeFiles({listingFile});
    }

    statement(Statement::closeSummary);
    run.messages.recordSubject(summaryName);
    files.closeFiles({summaryFile});
    statement(Statement::closeAll);
    files.closeFiles({});
    statement(Statement::endRun);
    endNormally();
}

}  // namespace topscan
