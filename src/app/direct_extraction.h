// The extraction's per-file steps done without the scratch files, where the interpreter runs in
// this process and lends its copies, so that what each copy would leave is known (the bundled
// interpreter; cmd.exe's copies done in process by CopyFileW's rules): each listed file is read once,
// straight from its directory, its excerpt is written straight to NAME.lns, and the confirmations
// of both copies are written as the copies would have written them. topscan.sng and topscan.ous
// are held and written out only when a command or the end of the run could see them, with
// exactly what the steps would have left in them at that point.
//
// A file is left to the steps themselves, untouched, whenever anything about it is not plain:
// a source that cannot be opened or is no regular file, more than 64 KiB or than a file-size
// limit lets a copy be, a request of the keys pending, a first byte 26, a line
// too long, a name the copy command would read otherwise or hand to another interpreter. An
// excerpt target that is neither missing nor a plain file holding the excerpt already is left to
// the excerpt copy command, once the scratch files are written out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/listing_read_ahead.h"
#include "app/main_program.h"
#include "app/read_access.h"
#include "app/source_prefetch.h"
#include "host/directory_files.h"
#include "host/host.h"

namespace topscan {

class DirectExtraction {
public:
    // Null unless the interpreter runs the commands in this process and lends its copies, the
    // host reaches files through their directory and the scratch names hold plain files of this
    // user or nothing.
    static std::unique_ptr<DirectExtraction> offer(Run&);
    // The directory of the word whose listed names come next, as it is put in front of them;
    // opened once here. A directory that cannot be opened leaves the word's files to the steps.
    // `listedNames`, the word's bare names in their order where the listing was lent, are what is
    // read ahead; they are kept until the word is left.
    void enterWord(std::string_view selectionDirectory, std::span<const std::string_view> listedNames);
    // The word's files are done: what reads ahead through its names and its directory stops, before
    // the next word's listing takes the place of this one's.
    void leaveWord();
    // Writes out what it holds: the run ends, however it ends, by leaving the extraction.
    ~DirectExtraction();
    DirectExtraction(const DirectExtraction&) = delete;
    DirectExtraction& operator=(const DirectExtraction&) = delete;

    enum class Outcome {
        firstLineRead,  // the copies are made and the first line is in `firstLine`
        emptyFile,      // the copy is made, of a file of length 0
        leftToSteps,    // nothing was done: the steps take the file from its copy on
    };
    // The copy and everything after it up to the summary line for the listed name in `v` (the
    // selection's directory and the bare name), the bits of the files written following `access`.
    // An excerpt that cannot be written here is left to `excerptCopy`, the steps from the excerpt
    // file's bits to the excerpt copy command, which says why.
    Outcome examine(Run&, MainVariables& v, ReadAccess& access, const std::function<void()>& excerptCopy);

private:
    DirectExtraction(Run&, host::DirectoryFiles&, int currentDirectory);

    struct Prepared;
    enum class Making { made, nameTaken, failed };
    bool prepare(const MainVariables&, std::string_view bareName, Prepared&);
    bool readSource(std::string_view bareName, host::FileFacts&);
    bool copiedPlainly(const host::FileFacts&) const;
    bool writeExcerpt(const std::string& name);
    Making makeExcerpt(const std::string& name);
    // Leaves the scratch files as the steps taken so far would have left them.
    void writeOut();
    void writeScratch(const char* name, std::string_view bytes, const host::CopyMarks& marks);
    // What the excerpt copy gives its target from the held excerpt file.
    host::CopyMarks excerptCopyMarks();
    void confirmCopy();

    Run& run_;
    host::DirectoryFiles& files_;
    int currentDirectory_;
    int selectionDirectory_ = -1;  // none: the word's files are left to the steps
    std::size_t directoryLength_ = 0;  // of the listed names' directory part
    // Beyond it a scratch file could not be written: such a file is left to the steps, which fail.
    std::uint64_t fileSizeLimit_;
    bool lastTargetMissing_ = false;
    std::optional<host::FileFacts> standardOutput_;  // the regular file standard output goes to
    host::FactsAnswer excerptFileFound_;  // what topscan.ous was when the run came to it
    host::CopyMarks scratchCopyMarks_;  // what the held scratch copy is to carry
    host::CopyMarks excerptFileMarks_;  // what the held excerpt file is to carry
    // The bytes topscan.sng and topscan.ous would hold now, when they differ from the files. The
    // scratch copy is the buffer its source was read into, as large as the largest file read
    // here: a string grown to that size for each file would fill it with zeros first.
    std::unique_ptr<char[]> scratchCopy_;
    std::size_t scratchCopyLength_ = 0;
    std::string excerpt_;
    bool scratchCopyHeld_ = false;
    bool excerptHeld_ = false;
    // The file at hand is read into the one buffer and its excerpt made in the other, which trade
    // places with the two above once the file is done: no byte is copied for it.
    std::unique_ptr<char[]> readBuffer_;
    std::size_t sourceLength_ = 0;
    std::string nextExcerpt_;
    std::string compared_;
    // Once sources turn out not to be in the page cache (several, not far apart), the files
    // listed after each one are hinted ahead of their turn; until then a source is first read from
    // the cache only, which costs nothing more where the cache holds it.
    enum class CacheReading { untried, cached, missing, readingAhead, untold };
    CacheReading cacheReading_ = CacheReading::untried;
    std::size_t missesInARow_ = 0;    // sources missing from the cache, each soon after the last
    std::size_t filesSinceMiss_ = 0;  // read from the cache since the last that was missing
    ListingReadAhead readAhead_;
    // The files of a long listing are read on helper threads ahead of their turn.
    unsigned prefetchThreads_;
    std::vector<host::FileFacts> writtenAsItGoes_;  // the regular files of standard output and error
    std::unique_ptr<SourcePrefetch> prefetch_;
};

}  // namespace topscan
