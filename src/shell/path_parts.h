// The two halves of a path as the interpreter's commands name files: the directory part, which
// keeps its separator so that a name can be appended, and the last component.
#pragma once

#include <string>

#include "host/path_split.h"

namespace topscan::shell {

// "" for a name without a directory, else everything up to and including the last "/".
inline std::string directoryOf(const std::string& path)
{
    return std::string(host::splitAtLastSeparator(path).directoryPart);
}

inline std::string baseName(const std::string& path)
{
    return std::string(host::splitAtLastSeparator(path).lastComponent);
}

}  // namespace topscan::shell
