// Failures end the run; no service returns an error. A service that fails puts its own state in
// order and then raises a Failure, which unwinds to the top of the program, where the failure
// report is written and the end sequence runs. Nothing else catches it.
#pragma once

#include <cstdint>

namespace topscan {

// A failure code: the low byte a number, the high byte a group.
using FailureCode = std::uint16_t;

namespace failure {
inline constexpr FailureCode illegalFunctionCall = 5;
inline constexpr FailureCode overflow = 6;
inline constexpr FailureCode outOfMemory = 7;
inline constexpr FailureCode divisionByZero = 11;
inline constexpr FailureCode typeMismatch = 13;
inline constexpr FailureCode outOfStringSpace = 14;
inline constexpr FailureCode deviceTimeout = 24;
inline constexpr FailureCode deviceFault = 25;
inline constexpr FailureCode outOfPaper = 27;
inline constexpr FailureCode badFileNameOrNumber = 52;
inline constexpr FailureCode fileNotFound = 53;
inline constexpr FailureCode badFileMode = 54;
inline constexpr FailureCode fileAlreadyOpen = 55;
inline constexpr FailureCode deviceInputOutputError = 57;
inline constexpr FailureCode diskFull = 61;
inline constexpr FailureCode inputPastEnd = 62;
inline constexpr FailureCode badRecordNumber = 63;
inline constexpr FailureCode badFileName = 64;
inline constexpr FailureCode tooManyFiles = 67;
inline constexpr FailureCode deviceUnavailable = 68;
inline constexpr FailureCode permissionDenied = 70;
inline constexpr FailureCode diskNotReady = 71;
inline constexpr FailureCode diskMediaError = 72;
inline constexpr FailureCode pathFileAccessError = 75;
inline constexpr FailureCode pathNotFound = 76;

inline constexpr FailureCode stringSpaceCorrupt = 0x9000;
inline constexpr FailureCode startupDosVersion = 0x9800;
inline constexpr FailureCode startupNotEnoughMemory = 0x9802;
inline constexpr FailureCode startupDosMemoryArena = 0x9803;
inline constexpr FailureCode startupFarHeapCorrupt = 0x9804;
inline constexpr FailureCode firstStartupReport = 0x9800;
}  // namespace failure

// The exception that carries a raised failure to the top of the program.
struct Failure {
    FailureCode code;
};

[[noreturn]] inline void raiseFailure(FailureCode code)
{
    throw Failure{code};
}

}  // namespace topscan
