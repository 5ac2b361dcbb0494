// The report a failure ends a run with, as the end-to-end tests on either system expect it.
#pragma once

#include <cstdio>
#include <string>

#include "app/statements.h"

namespace topscan::e2e {

// Where the failing statement stands, as the report writes it: segment and offset in hex.
inline std::string addressOf(Statement statement)
{
    const ProgramLocation location = locationOf(statement);
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.segment),
                  static_cast<unsigned>(location.offset));
    return text;
}

inline std::string report(const std::string& text, const std::string& address)
{
    return "\r\n" + text + " in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse " + address + "\r\n";
}

inline std::string report(const std::string& text, Statement statement)
{
    return report(text, addressOf(statement));
}

}  // namespace topscan::e2e
