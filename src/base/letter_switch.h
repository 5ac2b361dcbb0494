// A switch made of one letter and the letters it may be followed by, as the listing command
// takes them: the program reads it to know a listing command, the bundled interpreter to run one.
#pragma once

#include "base/ascii_case.h"

#include <cstddef>
#include <string_view>

namespace topscan::base {

// `first`, an optional ":", then letters from `letters` (lower case), each of them may follow one
// "-": "a", "a:", "/a-d", "/o:-n". Upper-case letters count as their lower-case ones.
inline bool isLetterSwitch(std::string_view piece, char first, std::string_view letters)
{
    if (piece.empty() || asciiLowerCase(piece.front()) != first)
        return false;
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == ':')
        piece.remove_prefix(1);
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '-' && i + 1 < piece.size() && piece[i + 1] != '-')
            continue;
        if (letters.find(asciiLowerCase(piece[i])) == std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace topscan::base
