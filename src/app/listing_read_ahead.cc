#include "app/listing_read_ahead.h"

#include <algorithm>

namespace topscan {

ListingReadAhead::ListingReadAhead(host::DirectoryFiles& files, host::NameRules rules) : files_(files), rules_(rules)
{
    batch_.reserve(filesAhead);
}

void ListingReadAhead::enterWord(std::span<const std::string_view> names, int directory, host::HintsAhead* helpers)
{
    leaveWord();
    names_ = names;
    directory_ = directory;
    helpers_ = helpers;
}

void ListingReadAhead::leaveWord()
{
    ownHints_.reset();
    helpers_ = nullptr;
    names_ = {};
    directory_ = -1;
    lost_ = false;
    caughtUp_ = false;
    next_ = 0;
    hintedEnd_ = 0;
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
    const std::size_t end = std::min(names_.size(), next_ + (helpers_ ? filesAhead : filesAheadInThisThread));
    if (end - hintedEnd_ < std::min(filesPerBatch, names_.size() - hintedEnd_))
        return;
    // A name the extraction leaves out gets no hint; none leads out of the directory.
    batch_.clear();
    for (; hintedEnd_ < end; ++hintedEnd_) {
        if (host::faultOfListedName(names_[hintedEnd_], rules_) == host::NameFault::none)
            batch_.push_back(names_[hintedEnd_]);
    }
    if (batch_.empty())
        return;
    if (!helpers_ && !ownHints_)
        ownHints_ = files_.hintAhead(directory_, bytesHinted, filesAheadInThisThread);
    (helpers_ ? helpers_ : ownHints_.get())->hint(batch_);
}

}  // namespace topscan
