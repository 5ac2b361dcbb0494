#include "app/listing_read_ahead.h"

#include <algorithm>
#include <string>

namespace topscan {

namespace {

// A name a hint may be given for: one within the directory itself.
bool isHintableName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

ListingReadAhead::ListingReadAhead(host::DirectoryFiles& files) : files_(files) {}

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
    if (isHintableName(name))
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
