// The memory shared by every text value and every open file's channel. Its size is set once at
// start-up; a text that does not fit raises failure 14, a channel that does not fit failure 7.
#pragma once

#include <cstddef>

namespace topscan {

class StringSpace {
public:
    static constexpr std::size_t defaultCapacity = 4 * 1024 * 1024;

    static void setCapacity(std::size_t bytes) { capacity_ = bytes; }
    static std::size_t capacity() { return capacity_; }
    static std::size_t inUse() { return inUse_; }
    static bool hasRoomFor(std::size_t bytes) { return bytes <= capacity_ - inUse_; }

    // For texts: raises failure 14 when the bytes do not fit.
    static void claimForText(std::size_t bytes)
    {
        if (!tryClaim(bytes))
            raiseOutOfStringSpace();
    }
    // For everything else: false when the bytes do not fit, and nothing is claimed.
    static bool tryClaim(std::size_t bytes)
    {
        if (!hasRoomFor(bytes))
            return false;
        inUse_ += bytes;
        return true;
    }
    static void release(std::size_t bytes) { inUse_ -= bytes; }

private:
    [[noreturn]] static void raiseOutOfStringSpace();

    // One thread, and the run owns the one string space, so plain statics serve.
    static inline std::size_t capacity_ = defaultCapacity;
    static inline std::size_t inUse_ = 0;
};

}  // namespace topscan
