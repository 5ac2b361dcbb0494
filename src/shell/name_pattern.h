// File name patterns as a DOS user writes them: "*" and "?" in the last component, letters
// compared without regard to case (the selection arrives lower-cased while files on this host keep
// their case), "*.*" for every name, and names that begin with "." kept out unless the pattern
// begins with "." too.
#pragma once

#include <string_view>

namespace topscan::shell {

bool hasWildcards(std::string_view pattern);

bool matchesNamePattern(std::string_view pattern, std::string_view name);

// The listing order: without regard to case first, then by bytes so that the order is total.
bool comesBeforeInListing(std::string_view a, std::string_view b);

}  // namespace topscan::shell
