#include "app/listing_read_ahead.h"

#include <algorithm>
#include <string>

namespace topscan {

ListingReadAhead::ListingReadAhead(host::DirectoryFiles& files, host::NameRules rules) : files_(files), rules_(rules) {}

void ListingReadAhead::enterWord(std::span<const std::string_view> names, int directory)
{
    names_ = names;
    directory_ = directory;
    lost_ = false;
    caughtUp_ = false;
    next_ = 0;
    hintedEnd_ = 0;
}

void ListingReadAhead::hint(std::string_view name)
{
    // A name the extraction leaves out gets no hint; none leads out of the directory.
    if (host::faultOfListedName(name, rules_) == host::NameFault::none)
        files_.hintReading(directory_, std::string(name), bytesHinted);
}

void ListingReadAhead::reach(std::string_view bareName)
{
    if (directory_ < 0 || lost_)
        return;
    // Reading ahead begins at some file of the listing: the names before it are passed over. Later
    // the file at hand is one of those hinted.
    const std::size_t searchEnd = caughtUp_ ? hintedEnd_ : names_.size();
    const auto found = std::find(names_.begin() + static_cast<std::ptrdiff_t>(next_),
                                 names_.begin() + static_cast<std::ptrdiff_t>(searchEnd), bareName);
    if (found == names_.begin() + static_cast<std::ptrdiff_t>(searchEnd)) {
        lost_ = true;
        return;
    }
    caughtUp_ = true;
    next_ = static_cast<std::size_t>(found - names_.begin()) + 1;
    hintedEnd_ = std::max(hintedEnd_, next_);
    while (hintedEnd_ - next_ < filesAhead && hintedEnd_ < names_.size())
        hint(names_[hintedEnd_++]);
}

}  // namespace topscan
