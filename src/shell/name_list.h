// The names that dir found for one pattern, kept one after another in one block together with
// where each one lies: a listing of many names costs a few allocations rather than one per name,
// and sorting it moves small records instead of strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace topscan::shell {

class NameList {
public:
    void add(std::string_view name);
    bool empty() const { return places_.empty(); }
    std::size_t size() const { return places_.size(); }
    // The bytes of all names together.
    std::size_t byteCount() const { return bytes_.size(); }
    std::string_view operator[](std::size_t index) const { return nameAt(places_[index]); }

    // Puts the names in listing order (comesBeforeInListing).
    void sortForListing();

private:
    struct Place {
        // The first eight bytes of the name without regard to case, the first one highest, 0 after
        // its end: most names of a listing are ordered by this alone, without a look at their bytes
        // (bench/micro_work.cc times the sort with and without it).
        std::uint64_t foldedStart;
        std::size_t offset;
        std::size_t length;
    };

    std::string_view nameAt(const Place& place) const
    {
        return std::string_view(bytes_.data() + place.offset, place.length);
    }

    std::string bytes_;
    std::vector<Place> places_;
};

}  // namespace topscan::shell
