// The memory texts are put together in before they become a variable's text. The run keeps one
// from statement to statement, so that the statements made for every listed file (a command line
// joined, a directory put in front of a name) allocate nothing once the first file has been seen.
#pragma once

#include <string>

namespace topscan {

struct TextScratch {
    // A joined text's bytes, handed back by each joined text for the next one.
    std::string joined;
    // Two texts concatenated apart from the variable that takes them.
    std::string concatenated;
};

}  // namespace topscan
