#include "files/file_name.h"

#include <array>
#include <string>

namespace topscan {

namespace {
char upperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

bool namesMissingDevice(std::string_view name)
{
    static constexpr std::array<std::string_view, 9> devices = {
        "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
    if (name.size() < 5 || name[4] != ':')
        return false;
    std::string head(name.substr(0, 4));
    for (char& c : head)
        c = upperCase(c);
    for (const std::string_view device : devices) {
        if (head == device)
            return true;
    }
    return false;
}

}  // namespace topscan
