// The search both line readers make: every byte that ends or changes a line (CR, LF, NUL and the
// end mark 26) is below 32, and text holds few other such bytes, so the search goes from one byte
// below 32 to the next.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace topscan {

// The index of the first byte below 32 at `from` or after it, or the size when there is none.
// Eight bytes are tested at a time: a byte is below 32 exactly when its top three bits are clear.
inline std::size_t firstControlByte(std::string_view bytes, std::size_t from)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t topBits = 0xE0E0E0E0E0E0E0E0u;
        constexpr std::uint64_t highBits = 0x8080808080808080u;
        for (; bytes.size() - from >= 8; from += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + from, sizeof word);
            const std::uint64_t top = word & topBits;
            // The high bit of each byte whose top bits are clear; a borrow can set it also in a
            // byte above such a byte, never below the first one, so the lowest flag is exact.
            const std::uint64_t flags = (top - ones) & ~top & highBits;
            if (flags != 0)
                return from + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
        }
    }
    while (from < bytes.size() && static_cast<unsigned char>(bytes[from]) >= 32)
        ++from;
    return from;
}

}  // namespace topscan
