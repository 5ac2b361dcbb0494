// Searches of a name for any of a few bytes. The library's find_first_of and find_last_of look
// every byte of the text up in the set with a call of its own; these searches run over every name
// the program handles, with sets of two or three bytes, so they are plain loops (bench/micro_work.cc
// times them against the library's).
#pragma once

#include <cstddef>
#include <string_view>

namespace topscan::base {

constexpr bool isOneOf(char byte, std::string_view set)
{
    for (const char member : set) {
        if (member == byte)
            return true;
    }
    return false;
}

// As std::string_view::find_first_of.
constexpr std::size_t findFirstOf(std::string_view text, std::string_view set, std::size_t from = 0)
{
    for (std::size_t at = from; at < text.size(); ++at) {
        if (isOneOf(text[at], set))
            return at;
    }
    return std::string_view::npos;
}

// As std::string_view::find_last_of.
constexpr std::size_t findLastOf(std::string_view text, std::string_view set)
{
    for (std::size_t at = text.size(); at > 0; --at) {
        if (isOneOf(text[at - 1], set))
            return at - 1;
    }
    return std::string_view::npos;
}

}  // namespace topscan::base
