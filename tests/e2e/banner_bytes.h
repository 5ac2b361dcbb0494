// The banner every run writes first, on both hosts.
#pragma once

#include <string>

namespace topscan::e2e {

// Spelled out here rather than built from the program's constants, so that a changed constant
// shows up as a failing test.
inline const std::string bannerBytes =
    "TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.\r\n"
    "TopScan (C) die TopScan-Entwickler, Version 1.1 vom 7. Oktober 2007\r\n"
    "Siehe auch https://topscan.example.org/\r\n";

}  // namespace topscan::e2e
