/*
 * Builds the text of a full listing for names already collected and sorted, and appends it to the
 * caller's string without writing any output itself. appendFullListing asks for each file's
 * status, formats it through the helpers above it and sums the sizes for the closing line.
 */
#include "shell/full_listing.h"

#include "shell/messages.h"
#include "shell/system_calls-posix.h"

#include <cstdint>
#include <ctime>

namespace topscan::shell {

namespace {

// 1234567 as "1.234.567".
std::string grouped(std::uintmax_t number)
{
    std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes wherever a multiple of three digits is left: in 1234567 before index 1 (six
        // left) and index 4 (three left). The test for i > 0 keeps 123456 from beginning with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

std::string rightAligned(const std::string& text, std::size_t width)
{
    // Text wider than the column is kept whole, as a cut number would be wrong.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string shownDirectory(const std::string& prefix)
{
    std::string directory;
    if (prefix.empty() || prefix.front() != '/') {
        directory = system::currentDirectory();
        // In "/" a second separator would give "//sub". From "/data", the prefix "sub/" becomes
        // "/data/sub".
        if (!prefix.empty() && directory != "/")
            directory += '/';
    }
    directory += prefix;
    // The root keeps its only "/".
    if (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string dateAndTime(std::int64_t when)
{
    // Stays empty when the time cannot be converted; the formatted text takes 17 characters.
    char buffer[32] = "";
    if (auto local = system::localTime(when))
        std::strftime(buffer, sizeof buffer, "%d.%m.%Y  %H:%M", &*local);
    return buffer;
}

}  // namespace

void appendFullListing(std::string& listing, const std::string& prefix, const NameList& names)
{
    listing += texts::lineEnd;
    listing += texts::directoryHeading;
    listing += shownDirectory(prefix);
    listing += texts::lineEnd;
    listing += texts::lineEnd;
    std::uintmax_t totalBytes = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        auto found = system::stat(prefix + std::string(name));
        // A file may vanish after its name was collected. It then gets a default status and keeps
        // its line, so the count below still matches the lines.
        system::FileStatus status = found ? found.value() : system::FileStatus{};
        auto size = static_cast<std::uintmax_t>(status.size);
        totalBytes += size;
        listing += dateAndTime(status.modified) + "  " + rightAligned(grouped(size), 14) + " ";
        listing += name;
        listing += texts::lineEnd;
    }
    listing += rightAligned(std::to_string(names.size()), 9) + std::string(texts::filesCounted) +
               rightAligned(grouped(totalBytes), 15) + std::string(texts::bytesCounted);
    listing += texts::lineEnd;
}

}  // namespace topscan::shell
