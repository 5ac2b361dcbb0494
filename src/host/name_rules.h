// Which listed names can be handed back to the command interpreter as files of the listed
// directory. A listing holds bare names; whoever wrote it, a name that holds a quote, a control
// byte or a directory separator, or that names a device, would make a copy command copy something
// other than a file of that directory, or write somewhere else. Each host's file services say
// which rules they follow; the rules themselves hold on every host, so that both kinds can be
// tried anywhere.
#pragma once

#include <string_view>

#include "base/ascii_case.h"

namespace topscan::host {

// Whether the system takes certain names for its devices in every directory: DOS and Windows
// read "CON", "NUL", "AUX", "COM1" and the like (any case, any extension, blanks after the base)
// as the console, nothing, the serial port; a copy from one reads the device.
enum class DeviceNames { none, dosDevices };
// Whether two listed names that differ only in the case of their ASCII letters name one file.
enum class NameCase { distinct, sameFileInAnyCase };

struct NameRules {
    // The bytes that end a directory part in a name: "/" and "\" everywhere (the bundled
    // interpreter reads "\" as a separator too), and on Windows ":" (a drive, or a file's named
    // stream).
    std::string_view separators;
    DeviceNames devices = DeviceNames::none;
    NameCase nameCase = NameCase::distinct;
};

inline constexpr NameRules posixNameRules{"/\\", DeviceNames::none, NameCase::distinct};
inline constexpr NameRules windowsNameRules{"/\\:", DeviceNames::dosDevices, NameCase::sameFileInAnyCase};

// Whether `name`, a bare name, names one of DOS's devices: its base (everything before its first
// dot, blanks at the end of it left out) is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in
// any case.
constexpr bool namesDosDevice(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    char upper[4] = {};
    if (base.size() != 3 && base.size() != 4)
        return false;
    for (std::size_t at = 0; at < 3; ++at)
        upper[at] = base::asciiUpperCase(base[at]);
    const std::string_view letters(upper, 3);
    if (base.size() == 3)
        return letters == "CON" || letters == "PRN" || letters == "AUX" || letters == "NUL";
    return (letters == "COM" || letters == "LPT") && base[3] >= '1' && base[3] <= '9';
}

// What keeps a listed name from being handed back as a file of the listed directory.
enum class NameFault {
    none,
    // a double quote (it would end the quotes around the name in a copy command), a control byte,
    // a separator, or the name "." or "..", any of which would lead out of the directory or into
    // another command
    unusable,
    // a device of the system's in every directory
    device,
};

constexpr NameFault faultOfListedName(std::string_view name, NameRules rules)
{
    if (name.empty() || name == "." || name == "..")
        return NameFault::unusable;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '"' || rules.separators.find(c) != std::string_view::npos)
            return NameFault::unusable;
    }
    if (rules.devices == DeviceNames::dosDevices && namesDosDevice(name))
        return NameFault::device;
    return NameFault::none;
}

}  // namespace topscan::host
