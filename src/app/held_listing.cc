#include "app/held_listing.h"

#include <cstring>

#include "text/text.h"

namespace topscan {

namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';

bool holdsControlByte(std::string_view line)
{
    for (const char byte : line) {
        if (static_cast<unsigned char>(byte) < 32)
            return true;
    }
    return false;
}

}  // namespace

HeldListing::HeldListing(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes)))
{
    const std::string_view all = *bytes_;
    std::vector<std::string_view> names;
    for (std::size_t start = 0; start < all.size();) {
        const void* found = std::memchr(all.data() + start, carriageReturn, all.size() - start);
        if (found == nullptr)
            return;  // a last line without its line end
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - all.data());
        const std::string_view line = all.substr(start, end - start);
        // Under the DOS rules a line of its own would end at the CR after such a line; under the
        // Unix ones an LF alone ends one: only plain lines read the same under both.
        if (end + 1 == all.size() || all[end + 1] != lineFeed || holdsControlByte(line) ||
            line.size() >= Text::maximumLength)
            return;
        names.push_back(line);
        start = end + 2;
    }
    names_ = std::move(names);
    namesKnown_ = true;
}

}  // namespace topscan
