// The files of a listing asked for ahead of their turn, for a page cache that does not hold them:
// while one listed file is read, the kernel is already reading the next ones, so that the reads
// wait for the disk in parallel instead of one after the other. It reads the listing on its own,
// through its own descriptor, only to learn the names that come next; what it learns decides
// nothing but which files are hinted, and nothing is written.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "host/directory_files.h"

namespace topscan {

class ListingReadAhead {
public:
    explicit ListingReadAhead(host::DirectoryFiles&);
    ~ListingReadAhead();
    ListingReadAhead(const ListingReadAhead&) = delete;
    ListingReadAhead& operator=(const ListingReadAhead&) = delete;

    // A new listing, `listing` in `currentDirectory`, whose names are in `directory`.
    void enterWord(int currentDirectory, std::string_view listing, int directory);
    // The listed file `bareName` has its turn now: the files listed after it are hinted, up to
    // `filesAhead` of them. A name the listing does not hold ends the hints for this listing.
    void reach(std::string_view bareName);

    static constexpr std::size_t filesAhead = 32;
    static constexpr std::uint64_t bytesHinted = std::uint64_t{64} << 10;

private:
    void leaveWord();
    // The next name of the listing, false at its end.
    bool nextName(std::string& name);
    void hint(const std::string& name);

    host::DirectoryFiles& files_;
    int listing_ = -1;
    int directory_ = -1;
    bool lost_ = false;    // the names no longer follow the listing: nothing more is hinted
    bool caughtUp_ = false;  // the listing is read past the file at hand
    std::uint64_t offset_ = 0;  // where the listing is read next
    std::string chunk_;         // read from the listing and not yet taken apart
    std::size_t taken_ = 0;     // of `chunk_`
    bool listingEnded_ = false;
    std::deque<std::string> hinted_;  // in listing order, not yet reached
};

}  // namespace topscan
