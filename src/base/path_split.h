// A path split at its last separator: the directory part, which keeps that separator so that a
// name can be appended to it, and the last component. Which bytes separate is the caller's to
// say: a host's own names know "/" only, a DOS-style command line also "\".
#pragma once

#include <string_view>

#include "base/byte_search.h"

namespace topscan::base {

struct PathSplit {
    std::string_view directoryPart;  // empty when the path names no directory
    std::string_view lastComponent;
};

constexpr PathSplit splitAtLastSeparator(std::string_view path, std::string_view separators = "/")
{
    const std::size_t last = findLastOf(path, separators);
    if (last == std::string_view::npos)
        return {{}, path};
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

}  // namespace topscan::base
