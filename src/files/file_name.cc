/*
 * Matches a name's first four characters, in either letter case, against a fixed list of devices.
 */
#include "files/file_name.h"

#include <array>
#include <string>

#include "base/ascii_case.h"

namespace topscan {

bool namesMissingDevice(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> devices = {
        "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
    // The size test keeps name[4] inside the view; "COM1" without its colon gives false.
    if (name.size() < 5 || name[4] != ':')
        return false;
    const std::string head = base::asciiUpperCased(name.substr(0, 4));
    for (const std::string_view device : devices) {
        if (head == device)
            return true;
    }
    return false;
}

}  // namespace topscan
