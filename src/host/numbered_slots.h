// A table of things the program knows by small numbers, as DOS knows files by handles: each gets
// the lowest free number from `first` on, and its number is free again once it is taken out.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace topscan::host {

template <typename Thing>
class NumberedSlots {
public:
    explicit NumberedSlots(int first) : first_(first) {}

    int enter(Thing thing)
    {
        std::size_t slot = 0;
        while (slot < things_.size() && things_[slot])
            ++slot;
        if (slot == things_.size())
            things_.emplace_back();
        things_[slot] = std::move(thing);
        return static_cast<int>(slot) + first_;
    }
    // None for a number that stands for nothing.
    Thing* find(int number) { return holds(number) ? &*things_[slotOf(number)] : nullptr; }
    const Thing* find(int number) const { return holds(number) ? &*things_[slotOf(number)] : nullptr; }
    // Only for a number that stands for something.
    void takeOut(int number) { things_[slotOf(number)].reset(); }

    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const auto& thing : things_) {
            if (thing)
                visit(*thing);
        }
    }

private:
    std::size_t slotOf(int number) const { return static_cast<std::size_t>(number - first_); }
    bool holds(int number) const { return number >= first_ && slotOf(number) < things_.size() && things_[slotOf(number)]; }

    int first_;
    std::vector<std::optional<Thing>> things_;
};

}  // namespace topscan::host
