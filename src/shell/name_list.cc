#include "shell/name_list.h"

#include "shell/name_pattern.h"

#include <algorithm>

namespace topscan::shell {

void NameList::sortForListing()
{
    std::sort(places_.begin(), places_.end(),
              [this](Place a, Place b) { return comesBeforeInListing(nameAt(a), nameAt(b)); });
}

}  // namespace topscan::shell
