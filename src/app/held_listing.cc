#include "app/held_listing.h"

#include "files/control_bytes.h"
#include "text/text.h"

namespace topscan {

namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';

}  // namespace

HeldListing::HeldListing(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes)))
{
    const std::string_view all = *bytes_;
    std::vector<std::string_view> names;
    for (std::size_t start = 0; start < all.size();) {
        // The first byte below 32 must be the line's CR, with its LF after it: under the DOS rules
        // a line of its own would end at the CR after an LF, under the Unix ones an LF alone ends
        // one, so only such plain lines read the same under both. A last line without its line end
        // is no plain line either.
        const std::size_t end = firstControlByte(all, start);
        if (end == all.size() || all[end] != carriageReturn || end + 1 == all.size() || all[end + 1] != lineFeed ||
            end - start >= Text::maximumLength)
            return;
        names.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    names_ = std::move(names);
    namesKnown_ = true;
}

}  // namespace topscan
