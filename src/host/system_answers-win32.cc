/*
 * Finds the DOS-style answer in three steps: a switch for the numbers with a place of their own,
 * then the range of device errors, and last a refusal that passes the number on as both code and
 * extended error.
 */
#include "host/system_answers-win32.h"

namespace topscan::host {

namespace {
// Windows error numbers that are not DOS's own or that the table treats on their own.
constexpr std::uint32_t handleDiskFull = 39;
constexpr std::uint32_t cannotMake = 82;
constexpr std::uint32_t diskFull = 112;
constexpr std::uint32_t invalidName = 123;
constexpr std::uint32_t badPathName = 161;
constexpr std::uint32_t fileNameTooLong = 206;
constexpr std::uint32_t notADirectory = 267;

constexpr std::uint32_t firstDeviceError = 19;  // write-protected disk
constexpr std::uint32_t lastDeviceError = 31;   // general failure

// Clamps instead of cutting, so that a large number cannot turn into an unrelated small one:
// 0x10005 gives 0xFFFF, not 5.
std::uint16_t sixteenBits(std::uint32_t error)
{
    return error > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(error);
}
}  // namespace

SystemFailure answerForSystemError(CallError failure, FileOperation operation, DeviceKind device)
{
    const auto error = static_cast<std::uint32_t>(failure.code);
    switch (error) {
    case extended_error::sharingViolation:
    case extended_error::lockViolation:
        return SystemAnswer::refusal(refusal::accessDenied, sixteenBits(error), failure);
    case invalidName:
    case badPathName:
    case fileNameTooLong:
        return SystemAnswer::refusal(refusal::nameTooLong, 0, failure);
    case notADirectory:
        return SystemAnswer::refusal(refusal::pathNotFound, refusal::pathNotFound, failure);
    case diskFull:
    case handleDiskFull:
    case cannotMake:
        if (operation == FileOperation::creating)
            return SystemAnswer::refusal(refusal::accessDenied, extended_error::noFreeDirectoryEntry, failure);
        // When nothing is being created, these numbers pass through: 112 lies outside 19 to 31, so
        // it ends as a refusal with code and extended error 112.
        break;
    default:
        break;
    }
    if (error >= firstDeviceError && error <= lastDeviceError) {
        // Error 19 gives critical code 0 and error 21 gives 2.
        return SystemAnswer::deviceFailure(static_cast<std::uint16_t>(error - firstDeviceError),
                                           device == DeviceKind::characterDevice, failure);
    }
    return SystemAnswer::refusal(sixteenBits(error), sixteenBits(error), failure);
}

}  // namespace topscan::host
