/*
 * Reading, writing, measuring and closing through open channels are checked against the calls that
 * reach the in-memory file system. Input comes in through a 512-byte buffer, and output waits in
 * one until a further byte, a length request or a close sends it out. A file opened for output
 * keeps its old bytes until that first flush, which also cuts it. Tests script an answer for a
 * numbered call on a path, then look at the failure code, at whether the channel is still open,
 * and at the recorded calls.
 */
#include "file_table_fixture.h"
#include "files/line_format.h"

namespace topscan {
namespace {

using testing::FileCallKind;
using host::SystemAnswer;
using host::SystemFailure;

// For reads this is the size asked for, not the size received: a block of 276 bytes at the end of
// a file still shows as 512.
std::vector<std::size_t> sizesOf(const std::vector<testing::RecordedCall>& calls)
{
    std::vector<std::size_t> sizes;
    for (const testing::RecordedCall& call : calls)
        sizes.push_back(call.size);
    return sizes;
}

// The answer is -1 at the end and 0 while data remains. Asking twice and then taking the first
// byte shows that the look ahead leaves that byte in place.
TEST_F(FileTableTest, EndOfFileLooksAheadWithoutConsuming)
{
    struct Case {
        const char* title;
        std::string bytes;
        int expected;
    };
    // The literal is split after the end mark because a hex escape takes every hex digit that
    // follows, and a, b and c are hex digits. A NUL counts as data, unlike the end mark.
    const Case cases[] = {
        {"empty", "", -1},
        {"end mark first", "\x1A" "abc", -1},
        {"data", "abc", 0},
        {"NUL first", std::string(1, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        files.addFile("/work/f", c.bytes);
        open("I", 1, "f");
        EXPECT_EQ(table->endOfFile(1), c.expected);
        EXPECT_EQ(table->endOfFile(1), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(table->nextByte(table->channel(1)), static_cast<unsigned char>(c.bytes[0]));
        }
        table->closeFiles({1});
    }
}

// Being asked for the end is an error of mode on an output channel, but an error of number where
// nothing is open.
TEST_F(FileTableTest, EndOfFileByMode)
{
    files.addFile("/work/empty");
    open("R", 1, "empty");
    open("O", 2, "out");
    EXPECT_EQ(table->endOfFile(1), 0) << "a random file always has data";
    EXPECT_EQ(testing::failureOf([&] { table->endOfFile(2); }), failure::badFileMode);
    EXPECT_EQ(testing::failureOf([&] { table->endOfFile(3); }), failure::badFileNameOrNumber);
    EXPECT_EQ(testing::failureOf([&] { table->fileLength(3); }), failure::badFileNameOrNumber);
}

// The 1300 bytes arrive as 512, 512 and 276. A short block is not taken as the end: a fourth read
// has to come back empty. That end is remembered, so the later nextByte and endOfFile cause no
// fifth read.
TEST_F(FileTableTest, InputIsReadInBlocksOfTheBufferSizeAndNothingAfterTheEnd)
{
    files.addFile("/work/f", std::string(1300, 'x'));
    open("I", 1, "f");
    FileChannel& channel = table->channel(1);
    std::size_t bytes = 0;
    while (table->nextByte(channel))
        ++bytes;
    EXPECT_EQ(bytes, 1300u);
    EXPECT_FALSE(table->nextByte(channel));
    EXPECT_EQ(table->endOfFile(1), -1);
    EXPECT_EQ(sizesOf(files.callsOf(FileCallKind::read)), (std::vector<std::size_t>{512, 512, 512, 512}))
        << "three blocks of data, one read that finds the end, and none after it";
}

// The second block holds 88 x, the end mark and 423 y. Reading stops at the mark, so the last 177
// bytes of the file are not fetched, even when a further byte is asked for.
TEST_F(FileTableTest, NothingBehindAnEndMarkIsRead)
{
    files.addFile("/work/f", std::string(600, 'x') + "\x1A" + std::string(600, 'y'));
    open("I", 1, "f");
    FileChannel& channel = table->channel(1);
    std::size_t bytes = 0;
    while (table->nextByte(channel))
        ++bytes;
    EXPECT_EQ(bytes, 600u);
    EXPECT_EQ(files.callsOf(FileCallKind::read).size(), 2u);
    EXPECT_FALSE(table->nextByte(channel));
    EXPECT_EQ(files.callsOf(FileCallKind::read).size(), 2u);
}

TEST_F(FileTableTest, FileLengthIsTheLengthOnDiskAndKeepsThePosition)
{
    files.addFile("/work/f", "line one\r\nline two\r\n");
    open("I", 1, "f");
    Text line;
    readLine(*table, 1, line);
    // Both lines together are 20 bytes, counted from the file and not from what has been read so
    // far.
    EXPECT_EQ(table->fileLength(1), 20);
    readLine(*table, 1, line);
    EXPECT_EQ(line.bytes(), "line two");

    open("R", 2, "f");
    EXPECT_EQ(table->fileLength(2), 20);
    table->closeFiles({2});
    EXPECT_EQ(files.contents("/work/f"), "line one\r\nline two\r\n") << "random opening never shortens";
}

// Measuring moves the host's file position, and going back is put off until a read needs it. The
// file is 7 + 600 + 2 = 609 bytes.
TEST_F(FileTableTest, TheLengthTakesOnePositioningAndTheNextReadGoesOnWhereItWas)
{
    const std::string second(600, 'a');
    files.addFile("/work/f", "first\r\n" + second + "\r\n");
    open("R", 1, "f");
    EXPECT_EQ(table->fileLength(1), 609);
    table->closeFiles({1});
    EXPECT_EQ(files.callsOf(FileCallKind::seek).size(), 1u) << "a channel only asked its length is not positioned back";

    open("I", 1, "f");
    Text line;
    readLine(*table, 1, line);
    EXPECT_EQ(table->fileLength(1), 609);
    EXPECT_EQ(table->fileLength(1), 609);
    // The buffer still has 505 bytes of the first block, fewer than this line needs, so a second
    // read must start at byte 512. That read brings the one seek back.
    readLine(*table, 1, line);
    EXPECT_EQ(line.bytes(), second) << "the second block read from where the first ended";
    // The count covers the whole test: one seek from the random channel, two for the lengths, one
    // to return.
    EXPECT_EQ(files.callsOf(FileCallKind::seek).size(), 4u) << "two lengths, then back once before the read";
}

// Calls are numbered per path, not per channel: the refused length on channel 1 is seek 1, the
// length on channel 2 is seek 2, and the return before its second block is seek 3.
TEST_F(FileTableTest, RefusedPositioningIsABadRecordNumber)
{
    files.addFile("/work/f", std::string(600, 'a'));
    open("R", 1, "f");
    files.on(FileCallKind::seek, "/work/f", 1).answers(SystemAnswer::refusal(1));
    EXPECT_EQ(testing::failureOf([&] { table->fileLength(1); }), failure::badRecordNumber);
    EXPECT_TRUE(table->isOpen(1));

    // Going back for the next read is a positioning too.
    open("I", 2, "f");
    // Fills the buffer with the first 512 of 600 bytes, so that a later read has a position to go
    // back to.
    EXPECT_EQ(table->endOfFile(2), 0);
    EXPECT_EQ(table->fileLength(2), 600);
    files.on(FileCallKind::seek, "/work/f", 3).answers(SystemAnswer::refusal(1));
    FileChannel& input = table->channel(2);
    // The buffered bytes are handed out without trouble; the failure comes when the buffer runs
    // dry and the return is refused.
    EXPECT_EQ(testing::failureOf([&] {
        while (table->nextByte(input)) {
        }
    }), failure::badRecordNumber);
    EXPECT_TRUE(table->isOpen(2));
}

// Opening for output cuts nothing yet; cutPending records that the cut is still owed. Closing pays
// it even when no byte was written, which leaves an empty file.
TEST_F(FileTableTest, OutputKeepsTheOldContentsUntilTheFirstFlushCutsThem)
{
    files.addFile("/work/f", std::string(1000, 'o'));
    open("O", 1, "f");
    EXPECT_EQ(files.contents("/work/f").size(), 1000u);
    EXPECT_TRUE(table->channel(1).cutPending);
    table->closeFiles({1});
    EXPECT_EQ(files.contents("/work/f"), "") << "closed without a byte written";

    files.addFile("/work/g", std::string(1000, 'o'));
    open("O", 2, "g");
    writeLine(*table, 2, text("12345678"));
    EXPECT_EQ(files.contents("/work/g").size(), 1000u) << "nothing is written per line";
    // Asking for the length flushes the waiting bytes first, so the 10 counts the line just put
    // and none of the 1000 old bytes.
    EXPECT_EQ(table->fileLength(2), 10);
    EXPECT_EQ(files.contents("/work/g"), "12345678\r\n");
    writeLine(*table, 2, text("9"));
    table->closeFiles({2});
    EXPECT_EQ(files.contents("/work/g"), "12345678\r\n9\r\n") << "no end mark is appended";
    EXPECT_EQ(files.callsOf(FileCallKind::cut, "/work/g").size(), 1u) << "one cut";
    EXPECT_EQ(sizesOf(files.callsOf(FileCallKind::write, "/work/g")), (std::vector<std::size_t>{10, 3}))
        << "then the waiting bytes at each flush";
}

// The first bytes go over the old ones and the file is cut behind them before anything else
// happens, also when the write fails: no old bytes ever stay behind new ones.
TEST_F(FileTableTest, TheFirstFlushLeavesNoOldBytesBehindTheNewOnes)
{
    // The cut falls where the write stopped: after 5 bytes when all are stored, after 2 when the
    // disk is full, and at 0 when the write is refused. The title also serves as the file's name,
    // which gives each case its own call count.
    struct Case {
        const char* title;
        std::optional<std::size_t> storedBytes;  // a short write
        std::optional<SystemFailure> refusal;
        FailureCode failure;
        std::string left;
    };
    const Case cases[] = {
        {"written", std::nullopt, std::nullopt, 0, "new\r\n"},
        {"disk full", 2, std::nullopt, failure::diskFull, "ne"},
        {"write refused", std::nullopt, SystemAnswer::refusal(5), failure::pathFileAccessError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string name = std::string("/work/") + c.title;
        files.addFile(name, std::string(2000, 'o'));
        open("O", 1, c.title);
        writeLine(*table, 1, text("new"));
        auto& script = files.on(FileCallKind::write, name, 1);
        if (c.storedBytes)
            script.storesOnly(*c.storedBytes);
        if (c.refusal)
            script.answers(*c.refusal);
        // The length request is what forces the flush here; the five waiting bytes are far from
        // filling the buffer.
        EXPECT_EQ(testing::failureOf([&] { table->fileLength(1); }), c.failure);
        EXPECT_EQ(files.contents(name), c.left);
        table->closeFiles({});
    }
    std::vector<FileCallKind> writtenThenCut;
    for (const testing::RecordedCall& call : files.calls) {
        if (call.path == "/work/written" && (call.kind == FileCallKind::write || call.kind == FileCallKind::cut))
            writtenThenCut.push_back(call.kind);
    }
    EXPECT_EQ(writtenThenCut, (std::vector<FileCallKind>{FileCallKind::write, FileCallKind::cut}))
        << "cut to the new length, never to zero before the write";
}

// The line is 602 bytes with its line end: 512 go out when the buffer overflows, the other 90 at
// closing.
TEST_F(FileTableTest, OutputGoesOutInFullBuffersTheRestAtClosing)
{
    open("O", 1, "f");
    writeLine(*table, 1, Text(std::string(600, 'a')));
    EXPECT_EQ(sizesOf(files.callsOf(FileCallKind::write)), (std::vector<std::size_t>{512}));
    EXPECT_EQ(files.contents("/work/f").size(), 512u);
    table->closeFiles({});
    EXPECT_EQ(sizesOf(files.callsOf(FileCallKind::write)), (std::vector<std::size_t>{512, 90}));
    EXPECT_EQ(files.contents("/work/f"), std::string(600, 'a') + "\r\n");
}

// Byte 512 fills the buffer and still waits. Byte 513 triggers the write, and with it the cut of
// the old contents.
TEST_F(FileTableTest, TheFullBufferIsWrittenOnlyWhenAFurtherByteComes)
{
    files.addFile("/work/f", "old");
    open("O", 1, "f");
    FileChannel& channel = table->channel(1);
    for (int i = 0; i < 512; ++i)
        table->putByte(channel, 'b');
    EXPECT_EQ(writeCount("/work/f"), 0u);
    table->putByte(channel, 'c');
    EXPECT_EQ(files.callsOf(FileCallKind::cut, "/work/f").size(), 1u);
    EXPECT_EQ(writeCount("/work/f"), 1u);
}

// The tab and the LF do not move the column, so four bytes give 2. A CR sets it to 0, and 257
// bytes of 0xE1 then go once round 256 and end at 1.
TEST_F(FileTableTest, ColumnFollowsPrintableBytesAndCarriageReturns)
{
    open("O", 1, "f");
    FileChannel& channel = table->channel(1);
    for (const unsigned char byte : std::initializer_list<unsigned char>{'a', 'b', '\t', '\n'})
        table->putByte(channel, byte);
    EXPECT_EQ(channel.column, 2);
    table->putByte(channel, '\r');
    EXPECT_EQ(channel.column, 0);
    for (int i = 0; i < 257; ++i)
        table->putByte(channel, 0xE1);
    EXPECT_EQ(channel.column, 1) << "the column wraps at 256";
    EXPECT_EQ(channel.width, 255);
}

// A run of bytes put at once leaves the file and the column as putting them one by one does.
TEST_F(FileTableTest, PuttingARunOfBytesIsPuttingEachOfThem)
{
    // The 300 bytes wrap the column, and the 1100 cross two buffer ends before a CR, with two more
    // bytes behind it to count from 0.
    const std::string cases[] = {
        "plain", "ab\t\ncd", "x\ryz", "\r\n", "a\rb\rcd\x01", std::string(300, '\xE1'), std::string(1100, 'q') + "\r12",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 20));
        open("O", 1, "each");
        open("O", 2, "run");
        FileChannel& each = table->channel(1);
        FileChannel& run = table->channel(2);
        // The short text in front shifts where the run starts in the buffer and in the column, and
        // the second round starts from what the first left.
        for (const std::string_view before : {"a", "bc"}) {
            for (const char byte : before)
                table->putByte(each, static_cast<unsigned char>(byte));
            table->putBytes(run, before);
            for (const char byte : bytes)
                table->putByte(each, static_cast<unsigned char>(byte));
            table->putBytes(run, bytes);
            EXPECT_EQ(run.column, each.column);
            EXPECT_EQ(run.position, each.position);
        }
        table->closeFiles({});
        EXPECT_EQ(files.contents("/work/run"), files.contents("/work/each"));
    }
    EXPECT_EQ(sizesOf(files.callsOf(FileCallKind::write, "/work/run")),
              sizesOf(files.callsOf(FileCallKind::write, "/work/each")))
        << "the same 512-byte writes";
}

// Closed channels are kept for later openings: nothing of the file before may show through.
TEST_F(FileTableTest, AChannelOpenedAfterOthersClosedStartsAfresh)
{
    // Both channels are left with state that could leak: unread buffered input on 1, and on 2 a
    // buffer that has been flushed once. The numbers then swap roles, input on 2 and output on 1.
    files.addFile("/work/long", std::string(700, 'l') + "\r\nsecond line\r\n");
    files.addFile("/work/short", "ab");
    open("I", 1, "long");
    Text line;
    readLine(*table, 1, line);
    open("O", 2, "written");
    table->putBytes(table->channel(2), std::string(600, 'w') + "\r");
    table->closeFiles({});

    open("I", 2, "short");
    readLine(*table, 2, line);
    EXPECT_EQ(line.bytes(), "ab");
    EXPECT_EQ(table->endOfFile(2), -1);
    open("O", 1, "out");
    const FileChannel& out = table->channel(1);
    EXPECT_EQ(out.position, 0u);
    EXPECT_EQ(out.column, 0);
    EXPECT_TRUE(out.cutPending);
    writeLine(*table, 1, text("x"));
    open("R", 3, "long");
    // The random channel's buffer is 128 bytes here, so the 512 of the earlier channels must not
    // carry over.
    EXPECT_EQ(table->channel(3).bufferSize, 128u);
    EXPECT_EQ(table->fileLength(3), 715);
    table->closeFiles({});
    EXPECT_EQ(files.contents("/work/out"), "x\r\n");
    EXPECT_EQ(files.contents("/work/written"), std::string(600, 'w') + "\r");
}

// The line end after a text, with or without a CR in it, leaves the column as putting each byte does.
TEST_F(FileTableTest, PuttingALineIsPuttingItsTextAndThenItsLineEnd)
{
    // With a bare LF the column is not reset: 600 bytes of 0xE1 leave it at 88, and the repeat at
    // 176. The 511 bytes put the buffer's end inside a CR LF, with the CR as byte 512 and the LF
    // in the next buffer.
    for (const std::string_view lineEnd : {"\r\n", "\n"}) {
        for (const std::string& text :
             {std::string("ab\tc"), std::string("x\ryz"), std::string(600, '\xE1'), std::string(), std::string(511, 'q')}) {
            SCOPED_TRACE(text.substr(0, 20));
            open("O", 1, "each");
            open("O", 2, "line");
            FileChannel& each = table->channel(1);
            FileChannel& line = table->channel(2);
            for (int repeat = 0; repeat < 2; ++repeat) {
                for (const char byte : text + std::string(lineEnd))
                    table->putByte(each, static_cast<unsigned char>(byte));
                table->putLine(line, text, lineEnd);
                EXPECT_EQ(line.column, each.column);
            }
            table->closeFiles({});
            EXPECT_EQ(files.contents("/work/line"), files.contents("/work/each"));
        }
    }
    EXPECT_EQ(sizesOf(files.callsOf(FileCallKind::write, "/work/line")),
              sizesOf(files.callsOf(FileCallKind::write, "/work/each")))
        << "the same 512-byte writes";
}

TEST_F(FileTableTest, ClosingSkipsNumbersThatAreNotOpen)
{
    files.addFile("/work/a", "x");
    open("I", 1, "a");
    open("I", 3, "a");
    // Numbers that are not open are passed over without ending the loop, so 1 at the end of the
    // list is still closed. An empty list closes whatever is open, and is no failure when nothing
    // is.
    table->closeFiles({2, 0, 300, 1});
    EXPECT_FALSE(table->isOpen(1));
    EXPECT_TRUE(table->isOpen(3));
    table->closeFiles({});
    EXPECT_EQ(table->openCount(), 0u);
    EXPECT_EQ(files.openHandleCount(), 0u);
    table->closeFiles({});
}

// A write that stores too little on a disk file gives up the channel: the number is free and the
// handle closed, though no close was asked for.
TEST_F(FileTableTest, DiskFullFreesTheNumberAndKeepsWhatWasStored)
{
    open("O", 1, "f");
    files.on(FileCallKind::write, "/work/f", 1).storesOnly(3);
    writeLine(*table, 1, Text(std::string(509, 'z')));  // 511 bytes wait, one short of a full buffer
    // The m fills the buffer and the o forces the write, of which three bytes are stored.
    EXPECT_EQ(testing::failureOf([&] { writeLine(*table, 1, text("more")); }), failure::diskFull);
    EXPECT_FALSE(table->isOpen(1));
    EXPECT_EQ(files.openHandleCount(), 0u);
    EXPECT_EQ(files.contents("/work/f"), "zzz");
    open("O", 1, "other");
}

// The same shortfall that means diskFull on a disk file is a device error here. The single line
// waits in the buffer, so the failure surfaces at closing, and the number is freed all the same.
TEST_F(FileTableTest, ShortWriteOnACharacterDeviceIsADeviceError)
{
    files.addCharacterDevice("/work/printer");
    open("O", 1, "printer");
    files.on(FileCallKind::write, "/work/printer", 1).storesOnly(0);
    writeLine(*table, 1, text("x"));
    EXPECT_EQ(testing::failureOf([&] { table->closeFiles({}); }), failure::deviceInputOutputError);
    EXPECT_FALSE(table->isOpen(1));
}

// A refused write, unlike a short one, leaves the channel open, so the program can go on with it.
// During a close the failure is still reported, but number and handle are released.
TEST_F(FileTableTest, RefusedWriteKeepsTheChannelUnlessItIsBeingClosed)
{
    open("O", 1, "f");
    writeLine(*table, 1, text("abc"));
    files.on(FileCallKind::write, "/work/f", 1).answers(SystemAnswer::refusal(5, host::extended_error::lockViolation));
    EXPECT_EQ(testing::failureOf([&] { table->fileLength(1); }), failure::permissionDenied);
    EXPECT_TRUE(table->isOpen(1));

    writeLine(*table, 1, text("def"));
    // This is write 2 because the refused one before it counts too.
    files.on(FileCallKind::write, "/work/f", 2).answers(SystemAnswer::refusal(5));
    EXPECT_EQ(testing::failureOf([&] { table->closeFiles({1}); }), failure::pathFileAccessError);
    EXPECT_FALSE(table->isOpen(1));
    EXPECT_EQ(files.openHandleCount(), 0u);
}

// Here the write succeeds and the cut behind it fails. The channel stays open, and closing it
// afterwards goes through and gives the handle back.
TEST_F(FileTableTest, DeviceFailureDuringAWriteLeavesTheChannelForTheEndToClose)
{
    files.addFile("/work/f", "old");
    open("O", 1, "f");
    files.on(FileCallKind::cut, "/work/f", 1).answers(SystemAnswer::deviceFailure(host::critical_error::writeProtected));
    EXPECT_EQ(testing::failureOf([&] { table->fileLength(1); }), failure::permissionDenied);
    EXPECT_TRUE(table->isOpen(1));
    table->closeFiles({});
    EXPECT_EQ(files.openHandleCount(), 0u);
}

TEST_F(FileTableTest, RefusedReadKeepsTheChannelOpen)
{
    files.addFile("/work/f", "abc");
    files.addCharacterDevice("/work/aux");
    open("I", 1, "f");
    open("I", 2, "aux");
    // Both reads get the same refusal, yet the disk file reports permissionDenied and the
    // character device deviceInputOutputError. The file's script covers its first read alone, so
    // asking again succeeds: a failed read is not remembered as the end.
    files.on(FileCallKind::read, "/work/f", 1).answers(SystemAnswer::refusal(5, host::extended_error::sharingViolation));
    files.on(FileCallKind::read, "/work/aux").answers(SystemAnswer::refusal(5, host::extended_error::sharingViolation));
    EXPECT_EQ(testing::failureOf([&] { table->endOfFile(1); }), failure::permissionDenied);
    EXPECT_EQ(testing::failureOf([&] { table->endOfFile(2); }), failure::deviceInputOutputError);
    EXPECT_TRUE(table->isOpen(1));
    EXPECT_EQ(table->endOfFile(1), 0) << "the next read goes through";
}

// A channel whose close fails is still given up, and the loop ends there. Channel 1 fails and
// leaves 2 and 3 open; the next call fails on 2 and leaves 3; the third closes it. Repeating the
// call therefore gets further each time.
TEST_F(FileTableTest, FailedCloseFreesTheNumberAndStopsClosingAll)
{
    files.addFile("/work/a", "x");
    files.addFile("/work/b", "x");
    files.addFile("/work/c", "x");
    // Opened out of order: closing all goes by number.
    open("I", 3, "c");
    open("I", 1, "a");
    open("I", 2, "b");
    files.on(FileCallKind::close, "/work/a").answers(SystemAnswer::deviceFailure(host::critical_error::notReady));
    files.on(FileCallKind::close, "/work/b").answers(SystemAnswer::refusal(5));
    EXPECT_EQ(testing::failureOf([&] { table->closeFiles({}); }), failure::diskNotReady);
    EXPECT_FALSE(table->isOpen(1));
    EXPECT_EQ(table->openCount(), 2u) << "a failure stops the loop";
    EXPECT_EQ(testing::failureOf([&] { table->closeFiles({}); }), failure::pathFileAccessError);
    EXPECT_EQ(table->openCount(), 1u);
    table->closeFiles({});
    EXPECT_EQ(table->openCount(), 0u);
}

}  // namespace
}  // namespace topscan
