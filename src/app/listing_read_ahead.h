// The files of a listing asked for ahead of their turn, for a page cache that does not hold them:
// while one listed file is read, the kernel is already reading the next ones, so that the reads
// wait for the disk in parallel instead of one after the other. It takes the names that come next
// from the listing the interpreter lent; what it learns decides nothing but which files are
// hinted, and nothing is written. The hints are made by the host (by helper threads where it has
// them), begun at the first file that has its turn here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/directory_files.h"
#include "host/name_rules.h"

namespace topscan {

class ListingReadAhead {
public:
    // Only names the extraction would examine, by `rules`, are hinted.
    ListingReadAhead(host::DirectoryFiles&, host::NameRules rules);
    ListingReadAhead(const ListingReadAhead&) = delete;
    ListingReadAhead& operator=(const ListingReadAhead&) = delete;

    // A new listing, its bare names in their order, which are in `directory`; the names are kept
    // until the listing is left. Without names nothing is hinted. `helpers`, where given, make the
    // hints on threads of their own (they live until the listing is left); else the host makes
    // them, in this thread and so not as far ahead.
    void enterWord(std::span<const std::string_view> names, int directory, host::HintsAhead* helpers = nullptr);
    // No hint is made any more once it returns: the listing's names and its directory may go.
    void leaveWord();
    // The listed file `bareName` has its turn now: the files listed after it are hinted, up to
    // `filesAhead` of them. A name the listing does not hold there ends the hints for this listing.
    void reach(std::string_view bareName);

    static constexpr std::size_t filesAhead = 128;
    static constexpr std::size_t filesAheadInThisThread = 32;
    // The names are handed over at least so many at a time, so that the helpers are woken once
    // for a batch instead of once per file.
    static constexpr std::size_t filesPerBatch = 16;
    static constexpr std::uint64_t bytesHinted = std::uint64_t{64} << 10;

private:
    host::DirectoryFiles& files_;
    host::NameRules rules_;
    std::span<const std::string_view> names_;
    int directory_ = -1;
    bool lost_ = false;      // the names no longer follow the listing: nothing more is hinted
    bool caughtUp_ = false;  // a file of the listing has had its turn
    std::size_t next_ = 0;        // the listed name whose turn comes next
    std::size_t hintedEnd_ = 0;   // the names from `next_` up to it are hinted
    std::vector<std::string_view> batch_;
    host::HintsAhead* helpers_ = nullptr;
    // The host's, made at the first hint of a listing without helpers, and gone with it.
    std::unique_ptr<host::HintsAhead> ownHints_;
};

}  // namespace topscan
