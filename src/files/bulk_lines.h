// Many lines at a time, for copying the leading lines of a long file: the same lines and line
// ends as reading them one by one with readLine and writing each with writeLine, taken out of
// runs of the file's bytes as large as the caller reads them, with no call per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/line_rules.h"

namespace topscan {

class BulkLines {
public:
    // Why `take` or `finish` handed back.
    enum class Stop {
        moreBytesWanted,  // every byte handed in is taken; lines are still wanted
        enoughLines,      // the lines wanted are taken; the bytes after them are left
        endOfData,        // the end mark (byte 26) or the end of the file ended the data
        lineTooLong,      // the line being taken is longer than a text holds: readLine fails there
    };

    // `wanted` lines at most, taken from the start of a line.
    BulkLines(LineRules, std::uint64_t wanted);

    // Takes the lines of `bytes`, the next bytes of the file, until a stop.
    Stop take(std::string_view bytes);
    // The file's physical end: the line under way, if any, ends there.
    Stop finish();

    // The whole lines taken so far and not yet handed out, each with its line end.
    std::string_view wholeLines() const { return {out_.data(), whole_}; }
    // Where the first line taken ends in `wholeLines()`, its line end included; none before a
    // line has ended or once lines were handed out.
    std::optional<std::size_t> firstLineEnd() const { return firstLineEnd_; }
    void handOut();
    // Whether bytes of a line that has not ended yet were taken: reading more bytes is then
    // reading that line, else testing for the next one.
    bool lineUnderWay() const { return underWay_; }

private:
    // The line under way has ended; the whole lines now end at `wholeEnd` in the output, counting
    // the bytes of the run not yet appended.
    void endLine(std::size_t wholeEnd);
    void appendRun(std::string_view bytes, std::size_t to);
    Stop takeFrom(std::string_view bytes);

    bool unixText_;
    std::string_view lineEnd_;
    std::uint64_t wanted_;
    // The lines' bytes: whole lines up to `whole_`, then the stored bytes of the line under way.
    std::string out_;
    std::size_t whole_ = 0;
    // The input bytes from `runStart_` on are the output's bytes as they stand, not yet appended.
    std::size_t runStart_ = 0;
    std::size_t lineLength_ = 0;  // stored bytes of the line under way
    bool underWay_ = false;
    bool lastStoredWasLineFeed_ = false;
    // A CR that ended a line was the last byte handed in: an LF first in the next bytes belongs
    // to no line.
    bool lineFeedToPass_ = false;
    bool ended_ = false;
    std::optional<std::size_t> firstLineEnd_;
    bool handedOut_ = false;
};

}  // namespace topscan
