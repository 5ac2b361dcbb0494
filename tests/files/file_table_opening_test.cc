/*
 * Opens files through the table against fake file services and checks three things: the failure
 * code, what the table holds afterwards, and which calls reached the system. The order runs from
 * the caller inwards: arguments, path resolving and clashes between open channels come first, then
 * the system's own refusals, then the calls and memory of openings that succeed. The fixture's
 * files, machine and table are shared by every step of a test. A test that opens the same number
 * again therefore closes its channels in between, and scripted answers and capacity limits are set
 * before the opening they act on.
 */
#include "file_table_fixture.h"

namespace topscan {
namespace {

using testing::FileCallKind;
using host::SystemAnswer;
using host::SystemFailure;

TEST_F(FileTableTest, ArgumentsAreCheckedBeforeAnythingIsOpened)
{
    // The file exists, so an input opening of "a" has no reason to fail except its other
    // arguments.
    files.addFile("/work/a", "x");
    struct Case {
        const char* mode;
        int number;
        std::string name;
        // A length of -1 passes the check, as the KYBD row that opens shows, while 0 and -2 are
        // refused.
        int recordLength;
        FailureCode expected;
    };
    const Case cases[] = {
        {"", 1, "a", -1, failure::badFileMode},
        {"A", 1, "a", -1, failure::badFileMode},
        {"I", 1, "", -1, failure::badFileNameOrNumber},
        {"I", 0, "a", -1, failure::badFileNameOrNumber},
        {"I", 256, "a", -1, failure::badFileNameOrNumber},
        {"I", -1, "a", -1, failure::badFileNameOrNumber},
        {"I", 1, "a", 0, failure::illegalFunctionCall},
        {"I", 1, "a", -2, failure::illegalFunctionCall},
        // Device names fail only once the number and record length have passed.
        {"I", 1, "KYBD:", -1, failure::deviceUnavailable},
        {"O", 1, "lpt1:out", -1, failure::deviceUnavailable},
        {"O", 1, "Pipe:", -1, failure::deviceUnavailable},
        {"I", 0, "SCRN:", -1, failure::badFileNameOrNumber},
        {"I", 1, "COM1:", 0, failure::illegalFunctionCall},
        // Name checks come before the number checks.
        {"I", 0, "a+b", -1, failure::badFileName},
        {"O", 1, "a[1]", -1, failure::badFileName},
        {"O", 1, "a\x01", -1, failure::badFileName},
        {"O", 1, "C:a", -1, failure::badFileName},
        {"O", 1, "KYBD", -1, 0},  // no colon: an ordinary name, which opens
        {"O", 1, "sub/*.txt", -1, failure::badFileName},
        {"I", 1, "?", -1, failure::badFileName},
        {"I", 1, "../../a", -1, failure::badFileName},
        {"I", 1, "/..", -1, failure::badFileName},
        {"I", 1, std::string(5000, 'n'), -1, failure::badFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode \"") + c.mode + "\" number " + std::to_string(c.number) + " name " + c.name.substr(0, 20));
        EXPECT_EQ(openingFailure(c.mode, c.number, c.name, c.recordLength), c.expected);
        // The KYBD row succeeds and leaves number 1 open. An empty list closes every channel, so
        // each row starts with its number free.
        table->closeFiles({});
        EXPECT_EQ(files.openHandleCount(), 0u);
    }
    // The calls of all rows have piled up here. A refused row that had still asked the system
    // would show up with a path of its own.
    for (const testing::RecordedCall& call : files.calls)
        EXPECT_EQ(call.path, "/work/KYBD") << "only the plain name reached the system";
}

TEST_F(FileTableTest, ModeCountsByItsFirstLetterInEitherCase)
{
    files.addFile("/work/a", "x");
    open("input", 1, "a");
    open("r", 2, "a");
    EXPECT_EQ(table->channel(1).mode, FileMode::input);
    EXPECT_EQ(table->channel(2).mode, FileMode::random);
}

TEST_F(FileTableTest, FullPathIsResolvedFromTheCurrentDirectoryWithoutChangingCase)
{
    struct Case {
        std::string currentDirectory;
        std::string name;
        std::string fullPath;
    };
    const Case cases[] = {
        {"/work", "TopScan.TMP", "/work/TopScan.TMP"},
        {"/work", "./sub/../b", "/work/b"},
        {"/work", "sub//c", "/work/sub/c"},
        {"/work/deep", "../d", "/work/d"},
        {"/work", "/abs/e", "/abs/e"},
        // Characters refused in a name are fine in the directory the host puts in front.
        {"/w+[1];x", "topscan.tmp", "/w+[1];x/topscan.tmp"},
        {"/", "f", "/f"},
    };
    // The cases open for output inside these directories, so the fake system has to know them
    // first.
    files.addDirectory("/abs");
    files.addDirectory("/work/sub");
    // The channels stay open through the loop, so each case takes a number of its own.
    int number = 1;
    for (const Case& c : cases) {
        // A relative name is completed from the directory that is current when it is opened, so
        // this must come before the opening.
        files.setCurrentDirectory(c.currentDirectory);
        open("O", number, c.name);
        EXPECT_EQ(table->channel(number).fullPath, c.fullPath);
        // The system is given the resolved path and not the name as written, so "./sub/../b"
        // arrives as "/work/b".
        EXPECT_EQ(files.calls.back().path, c.fullPath);
        ++number;
    }
}

TEST_F(FileTableTest, AFullPathBeyondTheOldLimitOpensInADeepDirectory)
{
    // Each part has 200 characters, but the directory comes to 407 and the full path to 419. The
    // length a name may have is not applied to the path made from it.
    const std::string deep = "/work/" + std::string(200, 'd') + "/" + std::string(200, 'e');
    files.setCurrentDirectory(deep);
    open("O", 1, "topscan.out");
    EXPECT_EQ(table->channel(1).fullPath, deep + "/topscan.out");
}

TEST_F(FileTableTest, AnOpenNumberIsRefusedWhateverTheNameAndKeepsItsFile)
{
    files.addFile("/work/a", "abc");
    files.addFile("/work/b", "def");
    open("I", 1, "a");
    // File b exists and is free, so the refusal can come only from number 1 being in use.
    EXPECT_EQ(openingFailure("I", 1, "b"), failure::fileAlreadyOpen);
    EXPECT_EQ(table->channel(1).fullPath, "/work/a");
    // The answer 0 means data is left: the refused opening has not disturbed the first channel.
    EXPECT_EQ(table->endOfFile(1), 0);
}

// The rule has two unequal sides. An output opening looks at the other channels whatever their
// mode, while input and random openings may join a file that is already open for output.
TEST_F(FileTableTest, OutputIsRefusedOnAFileOpenUnderAnotherNumberInputIsNot)
{
    files.addFile("/work/a", "abc");
    for (const char* firstMode : {"I", "O", "R"}) {
        SCOPED_TRACE(firstMode);
        open(firstMode, 1, "a");
        EXPECT_EQ(openingFailure("O", 2, "./a"), failure::fileAlreadyOpen);
        // Both spellings resolve to /work/a, so a comparison of the names as given would miss the
        // clash.
        EXPECT_EQ(openingFailure("O", 2, "/work/sub/../a"), failure::fileAlreadyOpen);
        EXPECT_FALSE(table->isOpen(2));
        // Frees number 1 for the next mode.
        table->closeFiles({});
    }
    open("O", 1, "a");
    open("I", 2, "a");
    open("R", 3, "a");
    EXPECT_TRUE(table->isOpen(3));
}

// The refusal table of an opening, driven by scripted answers of the system.
struct RefusalCase {
    const char* title;
    const char* mode;
    // When this is false, an output or random opening goes on to create the file, which is how the
    // create, close and second open rows reach their call.
    bool fileExists;
    FileCallKind call;
    int nth;  // which such call on the file answers, 0 for all of them
    SystemFailure answer;
    // The version the machine reports changes the outcome. Refusal 5 with the sharing code gives
    // permissionDenied under 7 but pathFileAccessError under 2.
    int osMajor;
    FailureCode expected;
};

// GoogleTest finds this function by its name and argument type and uses it to print a parameter,
// so a failing row shows its title.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.title;
}

class OpeningRefusalTest : public FileTableTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OpeningRefusalTest, GivesItsFailureAndLeavesNothingOpen)
{
    const RefusalCase& c = GetParam();
    if (c.fileExists)
        files.addFile("/work/f", "data");
    machine.version = {c.osMajor, 0};
    // For an open that is not given an nth, every attempt must be refused: a random opening tries
    // again with less access and would otherwise get through on a later try.
    files.on(c.call, "/work/f", c.nth).answers(c.answer);
    EXPECT_EQ(openingFailure(c.mode, 1, "f"), c.expected);
    // Both sides are checked, since a failure after creating has already had a handle in use.
    // Neither the number nor a handle may stay taken.
    EXPECT_FALSE(table->isOpen(1));
    EXPECT_EQ(files.openHandleCount(), 0u);
}

// These go in as the second part of a refusal, because code 5 alone is ambiguous. Under version 7,
// 5 with sharing or lock gives permissionDenied, 5 with directoryFull on creating gives
// tooManyFiles, and 5 alone gives pathFileAccessError.
constexpr std::uint16_t sharing = host::extended_error::sharingViolation;
constexpr std::uint16_t lock = host::extended_error::lockViolation;
constexpr std::uint16_t directoryFull = host::extended_error::noFreeDirectoryEntry;

// An unlisted code falls back to a failure that depends on the mode: code 4 on opening gives
// fileNotFound for I, tooManyFiles for O and pathFileAccessError for R. The Reopen rows script the
// second open, since the first one fails by itself on the missing file and leads to creating it.
// Titles become test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    RefusalTable, OpeningRefusalTest,
    ::testing::Values(
        RefusalCase{"InputMissingFile", "I", false, FileCallKind::open, 0, SystemAnswer::refusal(2), 7, failure::fileNotFound},
        RefusalCase{"InputPathNotFound", "I", true, FileCallKind::open, 0, SystemAnswer::refusal(3), 7, failure::pathNotFound},
        RefusalCase{"OutputPathNotFound", "O", true, FileCallKind::open, 0, SystemAnswer::refusal(3), 7, failure::pathNotFound},
        RefusalCase{"RandomPathNotFound", "R", true, FileCallKind::open, 0, SystemAnswer::refusal(3), 7, failure::pathNotFound},
        RefusalCase{"InputSharing", "I", true, FileCallKind::open, 0, SystemAnswer::refusal(5, sharing), 7, failure::permissionDenied},
        RefusalCase{"OutputLock", "O", true, FileCallKind::open, 0, SystemAnswer::refusal(5, lock), 7, failure::permissionDenied},
        RefusalCase{"OutputDenied", "O", true, FileCallKind::open, 0, SystemAnswer::refusal(5), 7, failure::pathFileAccessError},
        RefusalCase{"InputSharingBeforeVersion3", "I", true, FileCallKind::open, 0, SystemAnswer::refusal(5, sharing), 2, failure::pathFileAccessError},
        RefusalCase{"RandomEveryAccessShared", "R", true, FileCallKind::open, 0, SystemAnswer::refusal(5, sharing), 7, failure::permissionDenied},
        RefusalCase{"InputOtherCode", "I", true, FileCallKind::open, 0, SystemAnswer::refusal(4), 7, failure::fileNotFound},
        RefusalCase{"OutputOtherCode", "O", true, FileCallKind::open, 0, SystemAnswer::refusal(4), 7, failure::tooManyFiles},
        RefusalCase{"RandomOtherCode", "R", true, FileCallKind::open, 0, SystemAnswer::refusal(4), 7, failure::pathFileAccessError},
        RefusalCase{"NameTooLongForTheHost", "O", true, FileCallKind::open, 0, SystemAnswer::refusal(host::refusal::nameTooLong), 7, failure::badFileName},
        RefusalCase{"OutputCreateDirectoryFull", "O", false, FileCallKind::create, 0, SystemAnswer::refusal(5, directoryFull), 7, failure::tooManyFiles},
        RefusalCase{"RandomCreateDirectoryFull", "R", false, FileCallKind::create, 0, SystemAnswer::refusal(5, directoryFull), 7, failure::tooManyFiles},
        RefusalCase{"OutputCreateDenied", "O", false, FileCallKind::create, 0, SystemAnswer::refusal(5), 7, failure::pathFileAccessError},
        RefusalCase{"OutputCreateDeniedBeforeVersion3", "O", false, FileCallKind::create, 0, SystemAnswer::refusal(5), 2, failure::tooManyFiles},
        RefusalCase{"OutputCreateFileNotFound", "O", false, FileCallKind::create, 0, SystemAnswer::refusal(2), 7, failure::fileNotFound},
        RefusalCase{"RandomCreateFileNotFound", "R", false, FileCallKind::create, 0, SystemAnswer::refusal(2), 7, failure::fileNotFound},
        RefusalCase{"OutputCreateOtherCode", "O", false, FileCallKind::create, 0, SystemAnswer::refusal(4), 7, failure::tooManyFiles},
        RefusalCase{"RandomCreateOtherCode", "R", false, FileCallKind::create, 0, SystemAnswer::refusal(4), 7, failure::pathFileAccessError},
        RefusalCase{"OutputReopenFileNotFound", "O", false, FileCallKind::open, 2, SystemAnswer::refusal(2), 7, failure::fileNotFound},
        RefusalCase{"RandomReopenFileNotFound", "R", false, FileCallKind::open, 2, SystemAnswer::refusal(2), 7, failure::fileNotFound},
        RefusalCase{"OutputReopenOtherCode", "O", false, FileCallKind::open, 2, SystemAnswer::refusal(4), 7, failure::tooManyFiles},
        RefusalCase{"RandomReopenOtherCode", "R", false, FileCallKind::open, 2, SystemAnswer::refusal(4), 7, failure::pathFileAccessError},
        RefusalCase{"CloseAfterCreateDeviceFailure", "O", false, FileCallKind::close, 1, SystemAnswer::deviceFailure(2), 7, failure::diskNotReady},
        RefusalCase{"OpenDriveNotReady", "I", true, FileCallKind::open, 0, SystemAnswer::deviceFailure(2), 7, failure::diskNotReady},
        RefusalCase{"OpenWriteProtected", "O", true, FileCallKind::open, 0, SystemAnswer::deviceFailure(0), 7, failure::permissionDenied}),
    [](const ::testing::TestParamInfo<RefusalCase>& tested) { return std::string(tested.param.title); });

// A missing file takes four calls: an open that fails, a create, a close of the created handle,
// and an open with the access the mode wants.
TEST_F(FileTableTest, MissingFilesAreCreatedForOutputAndRandomThenOpenedAgain)
{
    open("O", 1, "out");
    open("R", 2, "rnd");
    EXPECT_TRUE(files.exists("/work/out"));
    EXPECT_EQ(table->fileLength(2), 0);
    const auto opens = files.callsOf(FileCallKind::open, "/work/out");
    // This has to be an assertion that stops the test, because the next line indexes the second
    // call.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].access, host::Access::writeOnly);
    ASSERT_EQ(files.callsOf(FileCallKind::close, "/work/out").size(), 1u) << "the handle of creating is closed at once";
    EXPECT_EQ(files.callsOf(FileCallKind::open, "/work/rnd")[1].access, host::Access::readWrite);
}

TEST_F(FileTableTest, RandomFallsBackToWriteOnlyThenReadOnly)
{
    files.addFile("/work/f", "12345");
    // Only these two accesses are refused. The read-only open has no script and reaches the file
    // itself.
    files.on(FileCallKind::open, "/work/f").withAccess(host::Access::readWrite).answers(SystemAnswer::refusal(5));
    files.on(FileCallKind::open, "/work/f").withAccess(host::Access::writeOnly).answers(SystemAnswer::refusal(5));
    open("R", 1, "f");
    EXPECT_EQ(table->fileLength(1), 5);
    const auto opens = files.callsOf(FileCallKind::open, "/work/f");
    ASSERT_EQ(opens.size(), 3u);
    // The third attempt is the one that succeeds, so the order is read-write, write-only,
    // read-only.
    EXPECT_EQ(opens[2].access, host::Access::readOnly);
}

TEST_F(FileTableTest, ChannelMemoryComesFromTheStringSpaceAndGoesBackOnClosing)
{
    files.addFile("/work/abc", "x");
    const std::size_t before = StringSpace::inUse();
    open("I", 1, "abc");
    // An input channel costs a 512-byte buffer, the 9 bytes of its full path and the fixed part.
    EXPECT_EQ(StringSpace::inUse() - before, 512 + std::string("/work/abc").size() + FileChannel::fixedPartSize);
    open("R", 2, "abc");
    // Opened without a record length, a random channel gets a buffer of 128 bytes and not 512.
    EXPECT_EQ(table->channel(2).bufferSize, 128u);
    table->closeFiles({1, 2});
    EXPECT_EQ(StringSpace::inUse(), before);
}

TEST_F(FileTableTest, NoRoomForTheChannelIsOutOfMemoryWithTheHandleGivenBack)
{
    files.addFile("/work/abc", "x");
    const std::size_t channelSize = 512 + std::string("/work/abc").size() + FileChannel::fixedPartSize;
    // Both texts are made before the limit is set, so building them cannot use up the room
    // measured for the channel.
    const Text mode = text("I");
    const Text name = text("abc");
    // This leaves one byte less than the channel needs. The memory failure must then give back a
    // handle as well as the number.
    StringSpace::setCapacity(StringSpace::inUse() + channelSize - 1);
    EXPECT_EQ(testing::failureOf([&] { table->openFile(mode, 1, name); }), failure::outOfMemory);
    EXPECT_FALSE(table->isOpen(1));
    EXPECT_EQ(files.openHandleCount(), 0u);
    // The exact size is enough, and number 1 can be used again after the failure.
    StringSpace::setCapacity(StringSpace::inUse() + channelSize);
    table->openFile(mode, 1, name);
}

TEST_F(FileTableTest, ManyChannelsAtOnceAreBoundOnlyByNumbersAndMemory)
{
    // This is the whole range of valid numbers. The names differ because output is refused on a
    // file that is already open.
    for (int number = 1; number <= 255; ++number)
        open("O", number, "f" + std::to_string(number));
    EXPECT_EQ(table->openCount(), 255u);
    table->closeFiles({});
    EXPECT_EQ(files.openHandleCount(), 0u);
}

}  // namespace
}  // namespace topscan
