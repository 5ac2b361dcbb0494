// Windows' error numbers as the answers of the file services.
#include <gtest/gtest.h>

#include "host/system_answers-win32.h"

namespace topscan::host {
namespace {

struct ErrorCase {
    const char* name;
    std::uint32_t error;
    ServiceCall call;
    DeviceKindOfHandle device;
    SystemAnswer::Outcome outcome;
    std::uint16_t code;
    std::uint16_t extendedError;
    bool onCharacterDevice;
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class SystemErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SystemErrorTest, Answer)
{
    const ErrorCase& c = GetParam();
    const SystemAnswer answer = answerForSystemError({"CreateFileW", static_cast<int>(c.error)}, c.call, c.device);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.extendedError, c.extendedError);
    EXPECT_EQ(answer.onCharacterDevice, c.onCharacterDevice);
    EXPECT_EQ(answer.origin.call, "CreateFileW");
    EXPECT_EQ(answer.origin.code, static_cast<int>(c.error));
}

constexpr auto refused = SystemAnswer::Outcome::refused;
constexpr auto device = SystemAnswer::Outcome::deviceFailure;
constexpr auto disk = DeviceKindOfHandle::disk;
constexpr auto character = DeviceKindOfHandle::characterDevice;

INSTANTIATE_TEST_SUITE_P(
    Errors, SystemErrorTest,
    ::testing::Values(
        ErrorCase{"FileNotFound", 2, ServiceCall::opening, disk, refused, 2, 2, false},
        ErrorCase{"PathNotFound", 3, ServiceCall::opening, disk, refused, 3, 3, false},
        ErrorCase{"NoFreeHandle", 4, ServiceCall::opening, disk, refused, 4, 4, false},
        ErrorCase{"AccessDenied", 5, ServiceCall::transfer, disk, refused, 5, 5, false},
        ErrorCase{"SharingViolation", 32, ServiceCall::opening, disk, refused, 5, 32, false},
        ErrorCase{"LockViolation", 33, ServiceCall::transfer, disk, refused, 5, 33, false},
        ErrorCase{"InvalidName", 123, ServiceCall::opening, disk, refused, refusal::nameTooLong, 0, false},
        ErrorCase{"NameTooLong", 206, ServiceCall::creating, disk, refused, refusal::nameTooLong, 0, false},
        ErrorCase{"NotADirectory", 267, ServiceCall::opening, disk, refused, 3, 3, false},
        ErrorCase{"DiskFullWhileCreating", 112, ServiceCall::creating, disk, refused, 5, 82, false},
        ErrorCase{"DirectoryFullWhileCreating", 82, ServiceCall::creating, disk, refused, 5, 82, false},
        ErrorCase{"DiskFullOtherwise", 112, ServiceCall::transfer, disk, refused, 112, 112, false},
        ErrorCase{"WriteProtected", 19, ServiceCall::transfer, disk, device, 0, 0, false},
        ErrorCase{"UnknownUnit", 20, ServiceCall::opening, disk, device, 1, 0, false},
        ErrorCase{"NotReadyDisk", 21, ServiceCall::opening, disk, device, 2, 0, false},
        ErrorCase{"NotReadyDevice", 21, ServiceCall::transfer, character, device, 2, 0, true},
        ErrorCase{"UnknownMedium", 26, ServiceCall::transfer, disk, device, 7, 0, false},
        ErrorCase{"OutOfPaper", 28, ServiceCall::transfer, character, device, 9, 0, true},
        ErrorCase{"WriteFault", 29, ServiceCall::transfer, character, device, 10, 0, true},
        ErrorCase{"GeneralFailure", 31, ServiceCall::transfer, disk, device, 12, 0, false},
        ErrorCase{"AnyOtherKeepsItsNumber", 1117, ServiceCall::transfer, disk, refused, 1117, 1117, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace topscan::host
