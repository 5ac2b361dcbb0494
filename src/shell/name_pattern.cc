#include "shell/name_pattern.h"

#include "base/ascii_case.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace topscan::shell {

namespace {

unsigned char folded(char c)
{
    return static_cast<unsigned char>(base::asciiLowerCase(c));
}

// Looked at for every name a directory holds, so with a loop of its own rather than find_first_of.
bool hasWildcardsIn(std::string_view text)
{
    for (char c : text) {
        if (c == '*' || c == '?')
            return true;
    }
    return false;
}

// Whether `name` ends in `end`, without regard to case.
bool endsIn(std::string_view name, std::string_view end)
{
    if (name.size() < end.size())
        return false;
    name.remove_prefix(name.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (folded(end[i]) != folded(name[i]))
            return false;
    }
    return true;
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the character that begins at `at`.
std::size_t characterLength(std::string_view name, std::size_t at, NameCharacters characters)
{
    if (characters == NameCharacters::bytes)
        return 1;
    const auto lead = static_cast<unsigned char>(name[at]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                               ? 4
                                                                                            : 1;
    if (at + length > name.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(name[at + i]))
            return 1;
    }
    return length;
}

// "*" and "?" over the whole name, with backtracking to the last "*" only, which keeps the cost
// linear in practice. A "*" gives up whole characters, so that a "?" always starts at one.
bool globMatches(std::string_view pattern, std::string_view name, NameCharacters characters)
{
    // "*.txt", the usual selection, takes exactly the names that end so: only the end is looked at.
    if (!pattern.empty() && pattern.front() == '*' && !hasWildcardsIn(pattern.substr(1)))
        return endsIn(name, pattern.substr(1));
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n, characters);
        } else if (p < pattern.size() && folded(pattern[p]) == folded(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            nameAtStar += characterLength(name, nameAtStar, characters);
            n = nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Where the bytes of `a` and `b` first differ from `from` on, `end` when they do not. Sorting a
// listing compares names that mostly share a long start ("f000123.txt"), and equal bytes are equal
// without regard to case too, so they are passed over eight at a time (bench/micro_work.cc times
// the sort against a plain byte-by-byte comparison).
std::size_t firstDifference(const char* a, const char* b, std::size_t from, std::size_t end)
{
    std::size_t at = from;
    for (; at + 8 <= end; at += 8) {
        std::uint64_t eightOfA;
        std::uint64_t eightOfB;
        std::memcpy(&eightOfA, a + at, 8);
        std::memcpy(&eightOfB, b + at, 8);
        if (const std::uint64_t differing = eightOfA ^ eightOfB) {
            // The byte that comes first in memory is the lowest on a little-endian machine.
            const int bits =
                std::endian::native == std::endian::little ? std::countr_zero(differing) : std::countl_zero(differing);
            return at + static_cast<std::size_t>(bits / 8);
        }
    }
    while (at < end && a[at] == b[at])
        ++at;
    return at;
}

}  // namespace

bool hasWildcards(std::string_view pattern)
{
    return hasWildcardsIn(pattern);
}

bool matchesNamePattern(std::string_view pattern, std::string_view name, NameCharacters characters)
{
    if (name.empty() || pattern.empty())
        return false;
    if (name.front() == '.' && pattern.front() != '.')
        return false;
    if (globMatches(pattern, name, characters))
        return true;
    // A DOS name always had an extension field, so "NAME.*" also takes a name without a dot, and
    // "NAME." takes only names without one.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return name.find('.') == std::string_view::npos &&
               globMatches(pattern.substr(0, pattern.size() - 2), name, characters);
    if (pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos)
        return name.find('.') == std::string_view::npos &&
               globMatches(pattern.substr(0, pattern.size() - 1), name, characters);
    return false;
}

bool comesBeforeInListing(std::string_view a, std::string_view b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = firstDifference(a.data(), b.data(), 0, common); i < common;
         i = firstDifference(a.data(), b.data(), i + 1, common)) {
        if (folded(a[i]) != folded(b[i]))
            return folded(a[i]) < folded(b[i]);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;  // std::string_view compares as unsigned char
}

}  // namespace topscan::shell
