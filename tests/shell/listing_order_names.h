// Names in the order that a listing gives them: without regard to case first, then by bytes. They
// differ in case, or in bytes whose order changes with case ("@", "[" and "_" lie between or
// beside the letters, bytes above 127 have no case), before, at and after their eighth byte, and
// some differ in more than one place of their first eight or sixteen bytes.
#pragma once

#include <string>
#include <vector>

namespace topscan::shell::testing {

inline const std::vector<std::string> namesInListingOrder = {
    "@b",
    "[b",
    "_b",
    "A",
    "a",
    "aB",
    "ab",
    "ABCDEFG",
    "abcdefg",
    "abcdefg_X",
    "abcdefgh",
    "abcdefgh1",
    "abcdefgh_x",
    "ABCDEFGHij",
    "abcdefghIJ",
    "abcdefghij",
    "abcdefghz",
    "abcdefghZx",
    "abcdefgh\xE4",
    "abcdefgZ",
    "a\xC1",
    "a\xE1",
    "f0001",
    "F00012",
    "F000123.TXT",
    "f000123.txt",
    "f0001230.txt",
    "f000124.txt",
    "f100023.txt",
    "report-2024-01-_.txt",
    "report-2024-01-A.txt",
    "REPORT-2024-01-B.txt",
    "report-2024-01-b.txt",
    "report-2024-01-Z.txt",
    "report-2025-00-A.txt",
    "Z",
    "z@",
    "z[",
};

}  // namespace topscan::shell::testing
