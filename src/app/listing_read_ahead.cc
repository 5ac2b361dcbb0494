#include "app/listing_read_ahead.h"

namespace topscan {

namespace {

constexpr std::size_t chunkSize = std::size_t{64} << 10;

// A name a hint may be given for: one within the directory itself.
bool isHintableName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

ListingReadAhead::ListingReadAhead(host::DirectoryFiles& files) : files_(files) {}

ListingReadAhead::~ListingReadAhead()
{
    leaveWord();
}

void ListingReadAhead::leaveWord()
{
    if (listing_ >= 0)
        files_.close(listing_);
    listing_ = -1;
    directory_ = -1;
    lost_ = false;
    caughtUp_ = false;
    offset_ = 0;
    chunk_.clear();
    taken_ = 0;
    listingEnded_ = false;
    hinted_.clear();
}

void ListingReadAhead::enterWord(int currentDirectory, std::string_view listing, int directory)
{
    leaveWord();
    directory_ = directory;
    if (directory < 0)
        return;
    const host::DirectAnswer opened =
        files_.openForReading(currentDirectory, std::string(listing), host::LinkAtName::notFollowed);
    if (opened)
        listing_ = static_cast<int>(opened.value);
}

bool ListingReadAhead::nextName(std::string& name)
{
    for (;;) {
        const std::size_t end = chunk_.find_first_of("\r\n", taken_);
        if (end != std::string::npos || listingEnded_) {
            const std::size_t stop = end == std::string::npos ? chunk_.size() : end;
            if (stop == taken_ && end == std::string::npos)
                return false;
            name.assign(chunk_, taken_, stop - taken_);
            taken_ = end == std::string::npos ? stop : end + 1;
            if (name.empty())
                continue;  // the LF of a CR LF
            return true;
        }
        // Keeps the unfinished line and reads on.
        chunk_.erase(0, taken_);
        taken_ = 0;
        const std::size_t kept = chunk_.size();
        chunk_.resize(kept + chunkSize);
        const host::DirectAnswer got =
            files_.readAt(listing_, std::span<char>(chunk_.data() + kept, chunkSize), offset_);
        const std::size_t read = got ? static_cast<std::size_t>(got.value) : 0;
        chunk_.resize(kept + read);
        offset_ += read;
        if (read < chunkSize)
            listingEnded_ = true;
    }
}

void ListingReadAhead::hint(const std::string& name)
{
    if (isHintableName(name))
        files_.hintReading(directory_, name, bytesHinted);
}

void ListingReadAhead::reach(std::string_view bareName)
{
    if (listing_ < 0 || lost_)
        return;
    if (!caughtUp_) {
        // Reading ahead begins at some file of the listing: the names before it are passed over.
        std::string name;
        for (;;) {
            if (!nextName(name)) {
                lost_ = true;
                return;
            }
            if (name == bareName)
                break;
        }
        caughtUp_ = true;
    } else {
        for (;;) {
            if (hinted_.empty()) {
                lost_ = true;
                return;
            }
            const bool reached = hinted_.front() == bareName;
            hinted_.pop_front();
            if (reached)
                break;
        }
    }
    std::string name;
    while (hinted_.size() < filesAhead && nextName(name)) {
        hint(name);
        hinted_.push_back(std::move(name));
    }
}

}  // namespace topscan
