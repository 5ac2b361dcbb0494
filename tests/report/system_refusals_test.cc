/*
 * Checks how a system answer becomes one of the program's failure codes. A refusal and a device
 * failure take different paths: the first goes by the extended error and the system version, the
 * second by the critical error code and whether the device is a disk or a character device.
 * transferFailure() and positioningFailure() pick the path from the kind of answer, so their tests
 * build on the rules checked first.
 */
#include "report/system_refusals.h"

#include <gtest/gtest.h>

namespace topscan {
namespace {

using host::SystemAnswer;

// The two versions lie on either side of 3.0, where extended errors begin to count.
constexpr host::OperatingSystemVersion modern{5, 0};
constexpr host::OperatingSystemVersion dos2{2, 11};

TEST(AccessDeniedRule, SharingAndLockViolationsAreNotPermittedOnlyFromVersion3)
{
    struct Case {
        std::uint16_t extendedError;
        host::OperatingSystemVersion version;
        FailureCode expected;
    };
    // The refusal's own code is 5 in each row, so only the extended error and the version can
    // change the result. The row with {3, 0} pins the lower bound as included. An extended error
    // other than the two violations, zero among them, falls back to pathFileAccessError.
    const Case cases[] = {
        {host::extended_error::sharingViolation, modern, failure::permissionDenied},
        {host::extended_error::lockViolation, modern, failure::permissionDenied},
        {host::extended_error::lockViolation, {3, 0}, failure::permissionDenied},
        {5, modern, failure::pathFileAccessError},
        {0, modern, failure::pathFileAccessError},
        {host::extended_error::noFreeDirectoryEntry, modern, failure::pathFileAccessError},
        // Before 3.0 there is no extended error to ask, whatever the answer carries.
        {host::extended_error::sharingViolation, dos2, failure::pathFileAccessError},
        {host::extended_error::lockViolation, dos2, failure::pathFileAccessError},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accessDeniedFailure(SystemAnswer::refusal(5, c.extendedError), c.version), c.expected)
            << "extended error " << c.extendedError << " under " << c.version.major;
    }
}

TEST(CriticalErrorTable, DiskAndCharacterDeviceColumns)
{
    struct Case {
        std::uint16_t criticalCode;
        FailureCode onDisk;
        FailureCode onCharacterDevice;
    };
    // The columns differ in two rows only: notReady is diskNotReady on a disk but deviceTimeout on
    // a character device, and unknownMedium is diskMediaError against deviceInputOutputError. Code
    // 3 has no row of its own and gets the same result as "other".
    const Case cases[] = {
        {host::critical_error::writeProtected, failure::permissionDenied, failure::permissionDenied},
        {host::critical_error::unknownUnit, failure::deviceUnavailable, failure::deviceUnavailable},
        {host::critical_error::outOfPaper, failure::outOfPaper, failure::outOfPaper},
        {host::critical_error::writeFault, failure::deviceFault, failure::deviceFault},
        {host::critical_error::notReady, failure::diskNotReady, failure::deviceTimeout},
        {host::critical_error::unknownMedium, failure::diskMediaError, failure::deviceInputOutputError},
        {host::critical_error::other, failure::deviceInputOutputError, failure::deviceInputOutputError},
        {3, failure::deviceInputOutputError, failure::deviceInputOutputError},
    };
    for (const Case& c : cases) {
        // The second argument of deviceFailure() says whether a character device failed; the tests
        // below leave it out and get the disk column.
        EXPECT_EQ(criticalErrorFailure(SystemAnswer::deviceFailure(c.criticalCode, false), modern), c.onDisk)
            << "critical error " << c.criticalCode << " on a disk";
        EXPECT_EQ(criticalErrorFailure(SystemAnswer::deviceFailure(c.criticalCode, true), modern), c.onCharacterDevice)
            << "critical error " << c.criticalCode << " on a character device";
    }
}

// One answer is judged under both versions: from 3.0 the sharing violation wins over notReady,
// before that it is ignored and the critical code decides.
TEST(CriticalErrorTable, SharingViolationOverridesTheCodeFromVersion3)
{
    SystemAnswer answer = SystemAnswer::deviceFailure(host::critical_error::notReady);
    answer.extendedError = host::extended_error::sharingViolation;
    EXPECT_EQ(criticalErrorFailure(answer, modern), failure::permissionDenied);
    EXPECT_EQ(criticalErrorFailure(answer, dos2), failure::diskNotReady);
}

TEST(TransferFailure, CharacterDevicesGive57DisksTheAccessDeniedRule)
{
    // The lock violation matters only on a disk. On a character device the same answer gives
    // deviceInputOutputError, so the kind of device has to be looked at before the access-denied
    // rule is applied.
    const SystemAnswer locked = SystemAnswer::refusal(5, host::extended_error::lockViolation);
    EXPECT_EQ(transferFailure(locked, DeviceKind::disk, modern), failure::permissionDenied);
    EXPECT_EQ(transferFailure(locked, DeviceKind::characterDevice, modern), failure::deviceInputOutputError);
    EXPECT_EQ(transferFailure(SystemAnswer::refusal(5), DeviceKind::disk, modern), failure::pathFileAccessError);
    // A device failure goes by the critical error table, not by where the handle points.
    EXPECT_EQ(transferFailure(SystemAnswer::deviceFailure(host::critical_error::writeProtected),
                              DeviceKind::characterDevice, modern),
              failure::permissionDenied);
}

// A short write comes with no system answer, so the kind of device alone decides. A refused
// positioning is a bad record number, but a device failure during it keeps its critical error
// meaning, here diskNotReady.
TEST(ShortWriteAndPositioning, FailureNumbers)
{
    EXPECT_EQ(shortWriteFailure(DeviceKind::disk), failure::diskFull);
    EXPECT_EQ(shortWriteFailure(DeviceKind::characterDevice), failure::deviceInputOutputError);
    EXPECT_EQ(positioningFailure(SystemAnswer::refusal(1), modern), failure::badRecordNumber);
    EXPECT_EQ(positioningFailure(SystemAnswer::deviceFailure(host::critical_error::notReady), modern),
              failure::diskNotReady);
}

}  // namespace
}  // namespace topscan
