#include "app/direct_extraction.h"

#include <algorithm>
#include <thread>
#include <optional>

#include "app/further_lines_in_bulk.h"
#include "app/listed_name.h"
#include "app/statements.h"
#include "files/bulk_lines.h"
#include "system/command_execution.h"

namespace topscan {

namespace {

constexpr std::size_t largestSource = std::size_t{64} << 10;
constexpr int standardOutputHandle = static_cast<int>(host::StandardHandle::output);
constexpr int standardErrorHandle = static_cast<int>(host::StandardHandle::error);

// Readers ahead beside the main thread, leaving a processor to it. Three keep it busy where only
// the summary is written; more only contend with it for the directory and the descriptor table.
unsigned readersBesideTheMainThread()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors <= 1 ? 0 : std::min(processors - 1, 3u);
}
constexpr unsigned char endMark = 26;
// A cache that holds the files may still have let some go here and there (reclaimed as unused,
// even a few neighbours at once): it is taken for one that does not hold them only after several
// sources missing from it, each soon after the one before.
constexpr std::size_t filesBetweenMisses = 8;
constexpr std::size_t missesBeforeReadingAhead = 4;

// A scratch name that holds nothing, or a plain file of this user with no second name, which the
// steps would write over in place; `found` is what it holds.
bool holdsPlainOwnFile(host::DirectoryFiles& files, int directory, const char* name, host::FactsAnswer& found)
{
    found = files.factsAt(directory, name);
    if (!found.answer)
        return files.isMissing(found.answer);
    return found.facts.kind == host::FileKind::regular && found.facts.links == 1 && found.facts.ownedByThisUser &&
           files.mayWrite(directory, name);
}

// A handle closed when it goes.
class HeldHandle {
public:
    HeldHandle(host::DirectoryFiles& files, int handle) : files_(files), handle_(handle) {}
    ~HeldHandle()
    {
        if (handle_ >= 0)
            files_.close(handle_);
    }
    HeldHandle(const HeldHandle&) = delete;
    HeldHandle& operator=(const HeldHandle&) = delete;
    int get() const { return handle_; }
    int release()
    {
        const int handle = handle_;
        handle_ = -1;
        return handle;
    }

private:
    host::DirectoryFiles& files_;
    int handle_;
};

}  // namespace

struct DirectExtraction::Prepared {
    std::string_view bareName;
    bool empty = false;
    std::size_t firstLineLength = 0;  // of the line in `nextExcerpt_`, line end included
    host::CopyMarks marks;            // the source's
};

std::unique_ptr<DirectExtraction> DirectExtraction::offer(Run& run)
{
    host::DirectoryFiles* files = run.host.directoryFiles();
    if (files == nullptr || !interpreterGuarantees(run, InterpreterGuarantee::runsInThisProcess) ||
        !interpreterGuarantees(run, InterpreterGuarantee::lendsItsCopy))
        return nullptr;
    const host::DirectAnswer current = files->openDirectory(".");
    if (!current)
        return nullptr;
    HeldHandle currentHandle(*files, static_cast<int>(current.value));
    host::FactsAnswer scratchCopyFound, excerptFileFound;
    if (!holdsPlainOwnFile(*files, currentHandle.get(), "topscan.sng", scratchCopyFound) ||
        !holdsPlainOwnFile(*files, currentHandle.get(), "topscan.ous", excerptFileFound))
        return nullptr;
    auto direct = std::unique_ptr<DirectExtraction>(new DirectExtraction(run, *files, currentHandle.release()));
    direct->excerptFileFound_ = excerptFileFound;
    if (const host::FactsAnswer output = files->facts(standardOutputHandle);
        output.answer && output.facts.kind == host::FileKind::regular) {
        direct->standardOutput_ = output.facts;
        direct->writtenAsItGoes_.push_back(output.facts);
    }
    if (const host::FactsAnswer error = files->facts(standardErrorHandle);
        error.answer && error.facts.kind == host::FileKind::regular)
        direct->writtenAsItGoes_.push_back(error.facts);
    return direct;
}

DirectExtraction::DirectExtraction(Run& run, host::DirectoryFiles& files, int currentDirectory)
    : run_(run),
      files_(files),
      currentDirectory_(currentDirectory),
      fileSizeLimit_(files.fileSizeLimit()),
      readAhead_(files, run.files.nameRules()),
      prefetchThreads_(files.servesHelperThreads() ? readersBesideTheMainThread() : 0)
{
    readBuffer_.reset(new char[largestSource + 1]);
    scratchCopy_.reset(new char[largestSource + 1]);
}

DirectExtraction::~DirectExtraction()
{
    writeOut();
    leaveWord();
    files_.close(currentDirectory_);
}

void DirectExtraction::leaveWord()
{
    // The readers and hints ahead use the directory and the names: they stop first, the hints,
    // which the readers may make, before the readers.
    readAhead_.leaveWord();
    prefetch_.reset();
    if (selectionDirectory_ >= 0 && selectionDirectory_ != currentDirectory_)
        files_.close(selectionDirectory_);
    selectionDirectory_ = -1;
}

void DirectExtraction::enterWord(std::string_view selectionDirectory, std::span<const std::string_view> listedNames)
{
    leaveWord();
    directoryLength_ = selectionDirectory.size();
    // A directory the host would not reach as the interpreter does is left to the steps.
    if (!files_.reachesDirectoryAsWritten(selectionDirectory)) {
    } else if (selectionDirectory.empty()) {
        selectionDirectory_ = currentDirectory_;
    } else if (const host::DirectAnswer opened = files_.openDirectory(std::string(selectionDirectory))) {
        selectionDirectory_ = static_cast<int>(opened.value);
    }
    if (selectionDirectory_ >= 0 && listedNames.size() >= SourcePrefetch::fewestNames && prefetchThreads_ > 0) {
        SourcePrefetch::Rules rules{run_.files.nameRules(), writtenAsItGoes_, largestSource + 1};
        prefetch_ = std::make_unique<SourcePrefetch>(files_, selectionDirectory_, listedNames, std::move(rules),
                                                     prefetchThreads_);
    }
    // Where the readers ahead are, they make the hints of a cold cache too.
    readAhead_.enterWord(listedNames, selectionDirectory_, prefetch_ && prefetch_->readers() > 0 ? prefetch_.get() : nullptr);
}

// A source the copy takes as it is: a regular file no larger than a copy of it may be.
bool DirectExtraction::copiedPlainly(const host::FileFacts& facts) const
{
    return facts.kind == host::FileKind::regular && facts.size <= largestSource && facts.size <= fileSizeLimit_;
}

// The source's facts and bytes, into `readBuffer_`, read here at its turn.
bool DirectExtraction::readSource(std::string_view bareName, host::FileFacts& facts)
{
    const std::string name(bareName);
    const host::DirectAnswer opened = files_.openForReading(selectionDirectory_, name);
    if (!opened)
        return false;
    HeldHandle source(files_, static_cast<int>(opened.value));
    const host::FactsAnswer status = files_.facts(source.get());
    if (!status.answer || !copiedPlainly(status.facts))
        return false;
    facts = status.facts;
    // A copy of the file standard output goes to finds in it what was written before: the
    // confirmations held back for a block go out first.
    if (standardOutput_ && status.facts.isSameFileAs(*standardOutput_))
        run_.console.writeHeldOutput();
    const std::span<char> buffer(readBuffer_.get(), largestSource + 1);
    host::DirectAnswer got;
    bool wholeFileRead = false;
    if (status.facts.size > 0 && cacheReading_ != CacheReading::readingAhead && cacheReading_ != CacheReading::untold) {
        got = files_.readCachedAt(source.get(), buffer, 0);
        if (got && static_cast<std::uint64_t>(got.value) == status.facts.size) {
            wholeFileRead = true;
            if (cacheReading_ != CacheReading::missing || ++filesSinceMiss_ == filesBetweenMisses)
                cacheReading_ = CacheReading::cached;
        } else if (!got && got.error == EAGAIN) {
            missesInARow_ = cacheReading_ == CacheReading::missing ? missesInARow_ + 1 : 1;
            cacheReading_ = CacheReading::missing;
            filesSinceMiss_ = 0;
            if (missesInARow_ == missesBeforeReadingAhead) {
                cacheReading_ = CacheReading::readingAhead;
                readAhead_.reach(bareName);
            }
        } else if (!got) {
            cacheReading_ = CacheReading::untold;
        }
    }
    if (!wholeFileRead)
        got = files_.readAt(source.get(), buffer, 0);
    if (!got)
        return false;
    sourceLength_ = static_cast<std::size_t>(got.value);
    return true;
}

// Everything is looked at, and nothing written, before the first byte goes out: a file that turns
// out not to be plain is left to the steps as it was found.
bool DirectExtraction::prepare(const MainVariables& v, std::string_view bareName, Prepared& prepared)
{
    // The name is one the listing's checks let through: a bare name of the word's directory that
    // the copy commands hand over unchanged between their double quotes.
    prepared.bareName = bareName;
    const bool excerptWanted = v.lineCount > 1;

    host::FileFacts facts;
    // The hints follow every file, also one a reader has read.
    if (cacheReading_ == CacheReading::readingAhead)
        readAhead_.reach(bareName);
    if (const auto readBefore = prefetch_ ? prefetch_->take(bareName, readBuffer_) : std::nullopt) {
        facts = readBefore->facts;
        sourceLength_ = readBefore->length;
        if (!copiedPlainly(facts))
            return false;
    } else if (!readSource(bareName, facts)) {
        return false;
    }
    prepared.marks = host::CopyMarks::of(facts);
    if (sourceLength_ > largestSource)
        return false;
    if (sourceLength_ == 0) {
        prepared.empty = true;
        return true;
    }
    // No line to read in a file that is not empty: the steps fail there.
    if (static_cast<unsigned char>(readBuffer_[0]) == endMark)
        return false;

    // The first line, and with an excerpt the further lines the loop takes; with a count of 1
    // nothing after the first line is looked at.
    const std::uint64_t furtherLines = excerptWanted ? furtherLinesWanted(v.lineCount) : 0;
    BulkLines lines(run_.files.lineRules(), furtherLines == everyLine ? everyLine : furtherLines + 1);
    BulkLines::Stop stop = lines.take(std::string_view(readBuffer_.get(), sourceLength_));
    if (stop == BulkLines::Stop::moreBytesWanted)
        stop = lines.finish();
    if (stop == BulkLines::Stop::lineTooLong)
        return false;
    nextExcerpt_.assign(lines.wholeLines());
    prepared.firstLineLength = lines.firstLineEnd().value_or(0);
    return nextExcerpt_.size() <= fileSizeLimit_;
}

DirectExtraction::Outcome DirectExtraction::examine(Run& run, MainVariables& v, ReadAccess& access,
                                                    const std::function<void()>& excerptCopy)
{
    const std::string_view listedName = v.listedName.bytes();
    Prepared prepared;
    // A key request (a break above all) is acted on by the steps, whose copy stops for it.
    const bool plain = selectionDirectory_ >= 0 && !run.statementCheck.requestPending() &&
                       listedName.starts_with(v.selectionDirectory.bytes()) &&
                       interpreterLendsCopyOf(run, listedName) &&
                       prepare(v, listedName.substr(directoryLength_), prepared) &&
                       !run.statementCheck.requestPending();
    if (!plain) {
        writeOut();
        return Outcome::leftToSteps;
    }

    confirmCopy();
    readBuffer_.swap(scratchCopy_);
    scratchCopyLength_ = sourceLength_;
    scratchCopyHeld_ = true;
    scratchCopyMarks_ = files_.marksOfACopy(prepared.marks, CommandTarget::scratch);
    access.learnSourceBits(prepared.marks.permissions);
    if (prepared.empty)
        return Outcome::emptyFile;

    if (v.lineCount > 1) {
        excerpt_.swap(nextExcerpt_);
        excerptHeld_ = true;
        excerptFileMarks_ = files_.marksOfFileWrittenNow(excerptFileFound_, access.excerptFileBits());
        if (writeExcerpt(std::string(prepared.bareName) + ".lns")) {
            confirmCopy();
        } else {
            // The copy command itself then says why, and leaves the target as it would.
            writeOut();
            excerptCopy();
        }
    }
    const std::string& lines = v.lineCount > 1 ? excerpt_ : nextExcerpt_;
    const std::size_t lineEnd = run.files.lineRules() == LineRules::dosText ? 2 : 1;
    run.location = locationOf(Statement::readFirstLine);
    v.firstLine.assign(std::string_view(lines).substr(0, prepared.firstLineLength - lineEnd));
    return Outcome::firstLineRead;
}

// The excerpt copy's target: a new file where there is none, kept where it holds the excerpt's
// bytes already (a plain file with no second name). False for anything else, which the copy
// command itself takes on. After a target that was missing the next one is made at once and
// looked at only when its name turns out to be taken, as the copy command does.
bool DirectExtraction::writeExcerpt(const std::string& name)
{
    if (lastTargetMissing_) {
        switch (makeExcerpt(name)) {
        case Making::made:
            return true;
        case Making::nameTaken:
            break;
        case Making::failed:
            return false;
        }
    }
    // Opened for writing too: a target that may not be written is the copy command's to refuse.
    const host::DirectAnswer opened = files_.openForComparing(selectionDirectory_, name);
    if (!opened) {
        lastTargetMissing_ = files_.isMissing(opened);
        return lastTargetMissing_ && makeExcerpt(name) == Making::made;
    }
    lastTargetMissing_ = false;
    HeldHandle target(files_, static_cast<int>(opened.value));
    const host::FactsAnswer status = files_.facts(target.get());
    if (!status.answer || status.facts.kind != host::FileKind::regular || status.facts.links != 1 ||
        status.facts.size != excerpt_.size() || excerpt_.size() > largestSource)
        return false;
    compared_.resize(excerpt_.size() + 1);
    const host::DirectAnswer held = files_.readAt(target.get(), compared_, 0);
    if (!held || static_cast<std::size_t>(held.value) != excerpt_.size() ||
        std::string_view(compared_.data(), excerpt_.size()) != excerpt_)
        return false;
    // A kept target gets what a new copy would get; one that cannot be given it is replaced.
    return static_cast<bool>(files_.giveMarksOfKeptCopy(target.get(), status.facts, excerptCopyMarks()));
}

// Made as the copy makes its target, complete once it has the name.
DirectExtraction::Making DirectExtraction::makeExcerpt(const std::string& name)
{
    const host::DirectAnswer made = files_.makeCopy(selectionDirectory_, name, excerpt_, excerptCopyMarks());
    if (made)
        return Making::made;
    return files_.isNameTaken(made) ? Making::nameTaken : Making::failed;
}

host::CopyMarks DirectExtraction::excerptCopyMarks()
{
    return files_.marksOfACopy(excerptFileMarks_, CommandTarget::keptWholeFromOwnScratch);
}

void DirectExtraction::confirmCopy()
{
    confirmCopyMadeInItsPlace(run_);
}

// Written over in place, as the steps write these files; anything but a plain file of this user
// with no second name at the name, or one that cannot be given `marks`, is taken away first and a
// new file made.
void DirectExtraction::writeScratch(const char* name, std::string_view bytes, const host::CopyMarks& marks)
{
    host::DirectAnswer opened = files_.openForWritingOver(currentDirectory_, name);
    host::FactsAnswer status;
    if (opened) {
        status = files_.facts(static_cast<int>(opened.value));
        if (!status.answer || status.facts.kind != host::FileKind::regular || status.facts.links != 1 ||
            !status.facts.ownedByThisUser ||
            !files_.giveMarksBeforeBytes(static_cast<int>(opened.value), &status.facts, marks)) {
            files_.close(static_cast<int>(opened.value));
            opened = host::DirectAnswer{0, "fstat", EEXIST};
        }
    }
    if (!opened) {
        files_.remove(currentDirectory_, name);
        opened = files_.openForWritingOver(currentDirectory_, name);
        status = {};
        if (opened)
            files_.giveMarksBeforeBytes(static_cast<int>(opened.value), nullptr, marks);
    }
    if (!opened) {
        run_.commandResults = CommandResults::someFailed;
        return;
    }
    HeldHandle file(files_, static_cast<int>(opened.value));
    if (!files_.writeAll(file.get(), bytes) ||
        (status.answer && status.facts.size > bytes.size() && !files_.cut(file.get(), bytes.size())) ||
        !files_.giveMarksAfterBytes(file.get(), marks) || !files_.close(file.release()))
        run_.commandResults = CommandResults::someFailed;
}

void DirectExtraction::writeOut()
{
    if (scratchCopyHeld_) {
        scratchCopyHeld_ = false;
        writeScratch("topscan.sng", std::string_view(scratchCopy_.get(), scratchCopyLength_), scratchCopyMarks_);
    }
    if (excerptHeld_) {
        excerptHeld_ = false;
        writeScratch("topscan.ous", excerpt_, excerptFileMarks_);
    }
}

}  // namespace topscan
