// File name patterns as a DOS user writes them: "*" and "?" in the last component, letters
// compared without regard to case (the selection arrives lower-cased while files on this host keep
// their case), "*.*" for every name, and names that begin with "." kept out unless the pattern
// begins with "." too.
#pragma once

#include <string_view>

namespace topscan::shell {

bool hasWildcards(std::string_view pattern);

// What one "?" stands for: one byte, or under a locale that uses UTF-8 one UTF-8 sequence (a byte
// that begins none counts as a character of its own).
enum class NameCharacters { bytes, utf8 };

bool matchesNamePattern(std::string_view pattern, std::string_view name, NameCharacters = NameCharacters::bytes);

// The listing order: without regard to case first, then by bytes so that the order is total.
bool comesBeforeInListing(std::string_view a, std::string_view b);

}  // namespace topscan::shell
