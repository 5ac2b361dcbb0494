// The table from this host's error numbers to the answers DOS would give, row by row.
#include "host/system_answers-posix.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <string>

namespace topscan::host {
namespace {

// Turns an answer into a short text of outcome, code and extended error, so that a table row can
// state all three as one string: "refused 5 32" is a refusal with code 5 and extended error 32.
// The parameterized test sends each row's error number and operation through answerForSystemError
// and compares the texts. The single tests after it cover what the table leaves at its defaults,
// the missing part of a path and the kind of device, and the separate question whether an error
// means a full disk.
std::string describe(const SystemAnswer& answer)
{
    const char* outcome = answer.done() ? "done" : answer.outcome == SystemAnswer::Outcome::refused ? "refused" : "device";
    return std::string(outcome) + " " + std::to_string(answer.code) + " " + std::to_string(answer.extendedError);
}

struct Row {
    const char* title;
    int error;
    FileOperation operation;
    const char* answer;  // outcome, code, extended error
};

// Found by googletest through the row's own namespace; without it a failing row would be printed
// as raw bytes instead of its title.
void PrintTo(const Row& c, std::ostream* out)
{
    *out << c.title;
}

class RefusalTableTest : public ::testing::TestWithParam<Row> {};

TEST_P(RefusalTableTest, CallErrorBecomesTheAnswerDosWouldGive)
{
    const Row& row = GetParam();
    // The call is given as "open" in every row, also for transfer and positioning, so the expected
    // answers hang on the error number and the operation alone.
    const SystemAnswer answer = answerForSystemError(CallError{"open", row.error}, row.operation);
    EXPECT_EQ(describe(answer), row.answer);
    EXPECT_EQ(answer.origin.call, "open") << "the answer keeps the call";
    EXPECT_EQ(answer.origin.code, row.error) << "and its error number";
    // No device kind was passed, so even the rows that end in "device" must not claim a character
    // device.
    EXPECT_FALSE(answer.onCharacterDevice);
}

// The same error can end differently by operation: ENOSPC is a device failure when opening but
// "refused 5 82" when creating, and ESPIPE is a device failure in a transfer but "refused 1 0"
// when positioning. The titles become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RefusalTableTest, ::testing::Values(
    Row{"OpenEACCES", EACCES, FileOperation::opening, "refused 5 0"},
    Row{"OpenEPERM", EPERM, FileOperation::opening, "refused 5 0"},
    Row{"OpenEISDIR", EISDIR, FileOperation::opening, "refused 5 0"},
    Row{"OpenEAGAIN", EAGAIN, FileOperation::opening, "refused 5 32"},
    Row{"OpenETXTBSY", ETXTBSY, FileOperation::opening, "refused 5 32"},
    Row{"OpenEMFILE", EMFILE, FileOperation::opening, "refused 4 0"},
    Row{"OpenENFILE", ENFILE, FileOperation::opening, "refused 4 0"},
    Row{"OpenENAMETOOLONG", ENAMETOOLONG, FileOperation::opening, "refused 206 0"},
    Row{"OpenENOTDIR", ENOTDIR, FileOperation::opening, "refused 3 0"},
    Row{"OpenEROFS", EROFS, FileOperation::opening, "device 0 0"},
    Row{"OpenENOMEDIUM", ENOMEDIUM, FileOperation::opening, "device 2 0"},
    Row{"OpenEMEDIUMTYPE", EMEDIUMTYPE, FileOperation::opening, "device 7 0"},
    Row{"OpenENXIO", ENXIO, FileOperation::opening, "device 1 0"},
    Row{"OpenENODEV", ENODEV, FileOperation::opening, "device 1 0"},
    Row{"OpenEIO", EIO, FileOperation::opening, "device 12 0"},
    Row{"OpenENOSPC", ENOSPC, FileOperation::opening, "device 12 0"},
    Row{"CreateENOSPC", ENOSPC, FileOperation::creating, "refused 5 82"},
    Row{"CreateEDQUOT", EDQUOT, FileOperation::creating, "refused 5 82"},
    Row{"TransferEIO", EIO, FileOperation::transfer, "device 12 0"},
    Row{"TransferESPIPE", ESPIPE, FileOperation::transfer, "device 12 0"},
    Row{"PositionESPIPE", ESPIPE, FileOperation::positioning, "refused 1 0"},
    Row{"PositionEINVAL", EINVAL, FileOperation::positioning, "refused 1 0"},
    Row{"PositionEIO", EIO, FileOperation::positioning, "device 12 0"}),
    [](const auto& tested) { return std::string(tested.param.title); });

TEST(RefusalTable, AMissingNameIsAMissingFileOrAMissingDirectory)
{
    // ENOENT does not tell which part of the path is missing, so the caller has to say it: a
    // missing file gives 2, a missing directory 3.
    const CallError missing{"open", ENOENT};
    EXPECT_EQ(describe(answerForSystemError(missing, FileOperation::opening, MissingPart::file)), "refused 2 0");
    EXPECT_EQ(describe(answerForSystemError(missing, FileOperation::opening, MissingPart::directory)), "refused 3 0");
}

TEST(RefusalTable, ADeviceFailureSaysWhetherItMetACharacterDevice)
{
    // Same error and operation as the TransferEIO row, and the same text; only the flag, which the
    // text leaves out, shows the device kind.
    const SystemAnswer answer =
        answerForSystemError(CallError{"write", EIO}, FileOperation::transfer, MissingPart::file, DeviceKind::characterDevice);
    EXPECT_EQ(describe(answer), "device 12 0");
    EXPECT_TRUE(answer.onCharacterDevice);
}

TEST(RefusalTable, AWriteFindsTheDiskFullOnlyForSpaceAndSizeLimits)
{
    // EFBIG counts although the disk may have room left: the file has met a size limit.
    for (const int error : {ENOSPC, EDQUOT, EFBIG})
        EXPECT_TRUE(errorMeansDiskFull(error)) << error;
    // Errors that say nothing about space, among them the passing ones EINTR and EAGAIN, must not
    // be taken for a full disk.
    for (const int error : {EIO, EACCES, EINTR, EAGAIN})
        EXPECT_FALSE(errorMeansDiskFull(error)) << error;
}

}  // namespace
}  // namespace topscan::host
