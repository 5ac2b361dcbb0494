// Names that an opening refuses before it asks the host for their full path.
#pragma once

#include <string>
#include <string_view>

namespace topscan {

// Names such as "KYBD:" or "com1:x" that address devices this system does not provide.
bool namesMissingDevice(std::string_view name);

}  // namespace topscan
