/*
 * Turns the system's answers to file operations into failure codes. Transfers and positionings
 * look at the outcome first and send a device failure through the critical error table; what
 * remains is judged by device kind or by the access denied rule. One test for sharing and lock
 * violations serves both paths. The functions keep no state and only return a code, so raising it
 * is left to the caller.
 */
#include "report/system_refusals.h"

namespace topscan {

namespace {
bool keepsExtendedError(host::OperatingSystemVersion version)
{
    return version.major >= 3;
}

bool isSharingOrLockViolation(const host::SystemAnswer& answer, host::OperatingSystemVersion version)
{
    // The version counts first: below 3, whatever extendedError holds is ignored.
    return keepsExtendedError(version)
        && (answer.extendedError == host::extended_error::sharingViolation
            || answer.extendedError == host::extended_error::lockViolation);
}
}  // namespace

FailureCode accessDeniedFailure(const host::SystemAnswer& refusal, host::OperatingSystemVersion version)
{
    return isSharingOrLockViolation(refusal, version) ? failure::permissionDenied : failure::pathFileAccessError;
}

FailureCode criticalErrorFailure(const host::SystemAnswer& deviceFailure, host::OperatingSystemVersion version)
{
    // Stands before the switch, so a sharing violation reported with writeFault gives 70, not 25.
    if (isSharingOrLockViolation(deviceFailure, version))
        return failure::permissionDenied;
    const bool onCharacterDevice = deviceFailure.onCharacterDevice;
    switch (deviceFailure.code) {
    case host::critical_error::writeProtected:
        return failure::permissionDenied;
    case host::critical_error::unknownUnit:
        return failure::deviceUnavailable;
    case host::critical_error::outOfPaper:
        return failure::outOfPaper;
    case host::critical_error::writeFault:
        return failure::deviceFault;
    case host::critical_error::notReady:
        // The same code splits by device: 24 on a character device, 71 on a disk.
        return onCharacterDevice ? failure::deviceTimeout : failure::diskNotReady;
    case host::critical_error::unknownMedium:
        return onCharacterDevice ? failure::deviceInputOutputError : failure::diskMediaError;
    default:
        return failure::deviceInputOutputError;
    }
}

FailureCode transferFailure(const host::SystemAnswer& answer, DeviceKind device, host::OperatingSystemVersion version)
{
    if (answer.outcome == host::SystemAnswer::Outcome::deviceFailure)
        return criticalErrorFailure(answer, version);
    // Comes before the access denied rule, so a character device gives 57 even when the extended
    // error is a sharing violation.
    if (device == DeviceKind::characterDevice)
        return failure::deviceInputOutputError;
    return accessDeniedFailure(answer, version);
}

FailureCode shortWriteFailure(DeviceKind device)
{
    return device == DeviceKind::characterDevice ? failure::deviceInputOutputError : failure::diskFull;
}

FailureCode positioningFailure(const host::SystemAnswer& answer, host::OperatingSystemVersion version)
{
    if (answer.outcome == host::SystemAnswer::Outcome::deviceFailure)
        return criticalErrorFailure(answer, version);
    return failure::badRecordNumber;
}

}  // namespace topscan
