// A listing that the interpreter in this process lent: the bytes its dir wrote to the listing
// file, which the program reads as that file instead of reading the file back, and the names they
// hold, in their order, for the looks at the whole listing that come before its names are worked
// through (the excerpts among them, the files read ahead), so that the listing is taken apart once.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace topscan {

class HeldListing {
public:
    explicit HeldListing(std::string bytes);

    const std::shared_ptr<const std::string>& bytes() const { return bytes_; }
    // Whether `names` holds the lines of the listing as reading it line by line gives them, under
    // either line rules: true for what a dir writes, names each ending in CR LF and holding no other
    // byte below 32. Other bytes are left to that reading alone.
    bool namesKnown() const { return namesKnown_; }
    // Empty unless the names are known.
    std::span<const std::string_view> names() const { return names_; }

private:
    std::shared_ptr<const std::string> bytes_;
    std::vector<std::string_view> names_;  // into `bytes_`
    bool namesKnown_ = false;
};

}  // namespace topscan
