// Who may read what the run writes from the listed files: never more people than may read the
// file it came from. The scratch copy and the excerpt file hold one file's bytes at a time and
// get no more than that file's permission bits, so that the excerpt copy gives the excerpt the
// source's bits as a copy of the file would; the summary holds a line of every file and is
// narrowed, never widened, to what each of them allows. On a host that keeps no permission bits
// nothing is changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/file_permissions.h"

namespace topscan {

class ReadAccess {
public:
    explicit ReadAccess(host::FilePermissions& permissions) : permissions_(permissions) {}

    // After the copy of a listed file: the bits of the file it read; a file whose bits cannot be
    // told counts as its owner's alone.
    void learnSource(std::string_view listedName);
    // The same, for a file the program has read itself and so knows the bits of.
    void learnSourceBits(std::uint32_t bits) { source_ = bits & everyBit; }
    // The bits the excerpt file is given once it holds the source's lines alone, where the host
    // keeps bits; none where it keeps none.
    std::optional<std::uint32_t> excerptFileBits() const;
    // Each of these raises failure 75 when the system refuses to change the bits.
    // The scratch copy: no bits for its group or others that the source lacks.
    void checkScratchCopy();
    // The excerpt file at its opening, while it may still hold the previous file's lines: no
    // more than both files allow.
    void narrowExcerptFile();
    // The excerpt file once it holds the source's lines alone: the bits a copy of the source gets.
    void giveExcerptFileTheSourceBits();
    // The summary, before the source's line goes into it.
    void narrowSummary();

private:
    void narrow(std::string_view name, std::uint32_t allowed);

    static constexpr std::uint32_t everyBit = 0777;

    host::FilePermissions& permissions_;
    std::uint32_t source_ = everyBit;
    std::uint32_t summaryAllows_ = everyBit;  // what the summary's lines allow together
    bool summaryNarrowed_ = false;
};

}  // namespace topscan
