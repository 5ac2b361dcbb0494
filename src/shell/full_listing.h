// The listing that dir shows without /b: a heading per directory, date, time and size per file,
// and a count at the end, German style.
#pragma once

#include "shell/name_list.h"

#include <string>

namespace topscan::shell {

void appendFullListing(std::string& listing, const std::string& prefix, const NameList& names);

}  // namespace topscan::shell
