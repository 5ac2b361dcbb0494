// Windows' error numbers as the answers of the file services.
#include <gtest/gtest.h>

#include "host/system_answers-win32.h"

namespace topscan::host {
namespace {

// One row of the table from Windows error numbers to answers: the error with the operation and
// device it met, then each part of the answer expected. The test passes the first three to
// answerForSystemError and compares the result field by field, including the call and error number
// it must carry along. The rows cover refusals, device failures, and an error with no answer of
// its own.
struct ErrorCase {
    const char* name;
    std::uint32_t error;
    FileOperation operation;
    DeviceKind device;
    SystemAnswer::Outcome outcome;
    std::uint16_t code;
    std::uint16_t extendedError;
    bool onCharacterDevice;
};

// Lets googletest name a failing row instead of dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class SystemErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SystemErrorTest, Answer)
{
    const ErrorCase& c = GetParam();
    // CallError holds its number as an int, so the unsigned Windows error is cast here and again
    // in the comparison with the origin.
    const SystemAnswer answer = answerForSystemError({"CreateFileW", static_cast<int>(c.error)}, c.operation, c.device);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.extendedError, c.extendedError);
    EXPECT_EQ(answer.onCharacterDevice, c.onCharacterDevice);
    EXPECT_EQ(answer.origin.call, "CreateFileW");
    EXPECT_EQ(answer.origin.code, static_cast<int>(c.error));
}

// Short names for the rows below. The one for a device failure is an outcome, not a device kind;
// those are the two after it.
constexpr auto refused = SystemAnswer::Outcome::refused;
constexpr auto device = SystemAnswer::Outcome::deviceFailure;
constexpr auto disk = DeviceKind::disk;
constexpr auto character = DeviceKind::characterDevice;

// Device failures count from 19: the code is the error less 19, so 21 gives 2 and 31 gives 12,
// with extended error 0. Refusals mostly repeat the error in both numbers, but sharing and lock
// violations become code 5 and keep 32 or 33 as the extended error. A full disk is 5 with 82 only
// while creating; otherwise 112 stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Errors, SystemErrorTest,
    ::testing::Values(
        ErrorCase{"FileNotFound", 2, FileOperation::opening, disk, refused, 2, 2, false},
        ErrorCase{"PathNotFound", 3, FileOperation::opening, disk, refused, 3, 3, false},
        ErrorCase{"NoFreeHandle", 4, FileOperation::opening, disk, refused, 4, 4, false},
        ErrorCase{"AccessDenied", 5, FileOperation::transfer, disk, refused, 5, 5, false},
        ErrorCase{"SharingViolation", 32, FileOperation::opening, disk, refused, 5, 32, false},
        ErrorCase{"LockViolation", 33, FileOperation::transfer, disk, refused, 5, 33, false},
        ErrorCase{"InvalidName", 123, FileOperation::opening, disk, refused, refusal::nameTooLong, 0, false},
        ErrorCase{"NameTooLong", 206, FileOperation::creating, disk, refused, refusal::nameTooLong, 0, false},
        ErrorCase{"NotADirectory", 267, FileOperation::opening, disk, refused, 3, 3, false},
        ErrorCase{"DiskFullWhileCreating", 112, FileOperation::creating, disk, refused, 5, 82, false},
        ErrorCase{"DirectoryFullWhileCreating", 82, FileOperation::creating, disk, refused, 5, 82, false},
        ErrorCase{"DiskFullOtherwise", 112, FileOperation::transfer, disk, refused, 112, 112, false},
        ErrorCase{"WriteProtected", 19, FileOperation::transfer, disk, device, 0, 0, false},
        ErrorCase{"UnknownUnit", 20, FileOperation::opening, disk, device, 1, 0, false},
        ErrorCase{"NotReadyDisk", 21, FileOperation::opening, disk, device, 2, 0, false},
        ErrorCase{"NotReadyDevice", 21, FileOperation::transfer, character, device, 2, 0, true},
        ErrorCase{"UnknownMedium", 26, FileOperation::transfer, disk, device, 7, 0, false},
        ErrorCase{"OutOfPaper", 28, FileOperation::transfer, character, device, 9, 0, true},
        ErrorCase{"WriteFault", 29, FileOperation::transfer, character, device, 10, 0, true},
        ErrorCase{"GeneralFailure", 31, FileOperation::transfer, disk, device, 12, 0, false},
        ErrorCase{"AnyOtherKeepsItsNumber", 1117, FileOperation::transfer, disk, refused, 1117, 1117, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan::host
