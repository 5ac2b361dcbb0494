// The program's banner and usage texts.
#pragma once

#include <string_view>

#include "app/version.h"

namespace topscan::banner {

inline constexpr std::string_view titleLine = "TopScan - sucht aus einer Dateiauswahl die 1. Zeilen heraus.";
inline constexpr std::string_view authorNotice = "TopScan (C) die TopScan-Entwickler, Version ";
inline constexpr std::string_view dateText = " vom 7. Oktober 2007";
// example.org is reserved for documentation, so the address can name no one else's site.
inline constexpr std::string_view webLine = "Siehe auch https://topscan.example.org/";
inline constexpr std::string_view usageLine = "Syntax: TopScan Filename(s) [n]";

}  // namespace topscan::banner
