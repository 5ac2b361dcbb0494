#include "shell/name_list.h"

#include "base/ascii_case.h"
#include "shell/name_pattern.h"

#include <algorithm>

namespace topscan::shell {

namespace {

// Ordered as the names are: a name that ends within the eight bytes has 0 after its end, below any
// byte, as a shorter name comes before a longer one that begins with it. Equal starts say nothing.
std::uint64_t foldedStartOf(std::string_view name)
{
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const unsigned char byte = i < name.size() ? static_cast<unsigned char>(base::asciiLowerCase(name[i])) : 0;
        start = start << 8 | byte;
    }
    return start;
}

}  // namespace

void NameList::add(std::string_view name)
{
    places_.push_back(Place{foldedStartOf(name), bytes_.size(), name.size()});
    bytes_ += name;
}

void NameList::sortForListing()
{
    std::sort(places_.begin(), places_.end(), [this](const Place& a, const Place& b) {
        if (a.foldedStart != b.foldedStart)
            return a.foldedStart < b.foldedStart;
        return comesBeforeInListing(nameAt(a), nameAt(b));
    });
}

}  // namespace topscan::shell
