#include "shell/full_listing.h"

#include "shell/messages.h"

#include <climits>
#include <cstdint>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace topscan::shell {

namespace {

// 1234567 as "1.234.567".
std::string grouped(std::uintmax_t number)
{
    std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

std::string rightAligned(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string shownDirectory(const std::string& prefix)
{
    std::string directory;
    if (prefix.empty() || prefix.front() != '/') {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer))
            directory = buffer;
        if (!prefix.empty() && directory != "/")
            directory += '/';
    }
    directory += prefix;
    if (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string dateAndTime(std::time_t when)
{
    std::tm local{};
    char buffer[32] = "";
    if (::localtime_r(&when, &local))
        std::strftime(buffer, sizeof buffer, "%d.%m.%Y  %H:%M", &local);
    return buffer;
}

}  // namespace

void appendFullListing(std::string& listing, const std::string& prefix, const std::vector<std::string>& names)
{
    listing += message::lineEnd;
    listing += message::directoryOf;
    listing += shownDirectory(prefix);
    listing += message::lineEnd;
    listing += message::lineEnd;
    std::uintmax_t totalBytes = 0;
    for (const auto& name : names) {
        struct stat status {};
        ::stat((prefix + name).c_str(), &status);
        auto size = static_cast<std::uintmax_t>(status.st_size);
        totalBytes += size;
        listing += dateAndTime(status.st_mtime) + "  " + rightAligned(grouped(size), 14) + " " + name;
        listing += message::lineEnd;
    }
    listing += rightAligned(std::to_string(names.size()), 9) + std::string(message::filesCounted) +
               rightAligned(grouped(totalBytes), 15) + std::string(message::bytesCounted);
    listing += message::lineEnd;
}

}  // namespace topscan::shell
