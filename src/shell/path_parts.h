// The two halves of a path as the interpreter's commands name files: the directory part, which
// keeps its separator so that a name can be appended, and the last component.
#pragma once

#include <string>
#include <string_view>

#include "base/path_split.h"

namespace topscan::shell {

// A path as the interpreter's commands take it: "\\" separates directories as "/" does, in
// patterns, copy sources and targets and redirection targets alike. (So a name that itself holds a
// backslash cannot be named here.)
inline std::string hostPath(std::string_view written)
{
    std::string path(written);
    for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        path[at] = '/';
    return path;
}

// "" for a name without a directory, else everything up to and including the last "/".
inline std::string directoryOf(const std::string& path)
{
    // Asked for every copy's target, which mostly names no directory at all: one quick search for
    // a separator anywhere settles that before the byte by byte search for the last one.
    if (path.find('/') == std::string::npos)
        return std::string();
    return std::string(base::splitAtLastSeparator(path).directoryPart);
}

inline std::string baseName(const std::string& path)
{
    return std::string(base::splitAtLastSeparator(path).lastComponent);
}

}  // namespace topscan::shell
