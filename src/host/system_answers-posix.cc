/*
 * Turns an errno into a DOS-style refusal or device failure. Refused positionings are sorted out
 * first, then a switch goes by the error number, and what the switch does not answer ends as
 * critical_error::other. The answers carry the original failure along.
 */
#include "host/system_answers-posix.h"

#include <cerrno>

namespace topscan::host {

namespace {
// DOS's answer to a positioning it cannot make.
constexpr std::uint16_t invalidFunction = 1;
}  // namespace

SystemFailure answerForSystemError(CallError failure, FileOperation operation, MissingPart missing, DeviceKind device)
{
    const bool onCharacterDevice = device == DeviceKind::characterDevice;
    auto refused = [&](std::uint16_t code, std::uint16_t extendedError = 0) {
        return SystemAnswer::refusal(code, extendedError, failure);
    };
    auto deviceFailure = [&](std::uint16_t criticalCode) {
        return SystemAnswer::deviceFailure(criticalCode, onCharacterDevice, failure);
    };
    // This has to come before the switch, which has no case for either number and would let both
    // end as device failures.
    if (operation == FileOperation::positioning && (failure.code == ESPIPE || failure.code == EINVAL)) {
        // Pipes and bad offsets are refused positionings, as DOS refuses an invalid function.
        return refused(invalidFunction);
    }
    switch (failure.code) {
    case ENOENT:
        return refused(missing == MissingPart::file ? refusal::fileNotFound : refusal::pathNotFound);
    case ENOTDIR:
        return refused(refusal::pathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
        return refused(refusal::accessDenied);
    case EAGAIN:
    case ETXTBSY:
        // Someone else holds the file: a lock (EWOULDBLOCK is EAGAIN here), or a program running
        // from it.
        return refused(refusal::accessDenied, extended_error::sharingViolation);
    case EMFILE:
    case ENFILE:
        return refused(refusal::noFreeHandle);
    case ENAMETOOLONG:
        return refused(refusal::nameTooLong);
    case ENOSPC:
    case EDQUOT:
        if (operation == FileOperation::creating)
            return refused(refusal::accessDenied, extended_error::noFreeDirectoryEntry);
        // With any other operation a full disk leaves the switch and becomes a device failure with
        // critical_error::other.
        break;
    case EROFS:
        return deviceFailure(critical_error::writeProtected);
    case ENOMEDIUM:
        return deviceFailure(critical_error::notReady);
    case EMEDIUMTYPE:
        return deviceFailure(critical_error::unknownMedium);
    case ENXIO:
    case ENODEV:
        return deviceFailure(critical_error::unknownUnit);
    default:
        break;
    }
    return deviceFailure(critical_error::other);
}

bool errorMeansDiskFull(int error)
{
    // EFBIG belongs here too: a write stopped by the file size limit ends like one that filled the
    // disk.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

}  // namespace topscan::host
