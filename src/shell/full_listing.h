// The listing that dir shows without /b: a heading per directory, date, time and size per file,
// and a count at the end, German style.
#pragma once

#include <string>
#include <vector>

namespace topscan::shell {

void appendFullListing(std::string& listing, const std::string& prefix, const std::vector<std::string>& names);

}  // namespace topscan::shell
