/*
 * Drives a Console over a FakeConsoleDevice and compares the exact bytes that reach standard
 * output or the printer. A test sets the device's fields first and then calls detect(), which
 * reads them to choose between the screen and the plain stream and to find the width and start
 * column. The parameterized cases go through run(), which puts single bytes, then one text line,
 * so that the fit rule and the wrap can be seen apart. The later tests check the start column, the
 * printer echo and detection on their own.
 */
#include "report/console.h"

#include <gtest/gtest.h>

#include <ostream>

#include "report/failure.h"
#include "support/fake_host.h"

namespace topscan {
namespace {

using testing::FakeConsoleDevice;

enum class Route { screen, stream };

struct ConsoleCase {
    const char* name;
    Route route;
    // Zero stands for a width the device cannot tell; the case with 40 bytes before and 41 of text
    // shows it then counts as 80, since 81 no longer fits.
    int width;
    std::size_t bytesBefore;  // bytes already on the line, put one by one
    std::size_t textLength;
    std::string expected;     // with "x" for the bytes before and "t" for the text's bytes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const ConsoleCase& c, std::ostream* out)
{
    *out << c.name;
}

// Builds a fresh device and console for each case, so no column or output carries over from one to
// the next. The device must be set up before detect(), and the bytes go in one by one because text
// written as a line follows the fit rule while single bytes do not.
std::string run(const ConsoleCase& c)
{
    FakeConsoleDevice device;
    device.outputIsTerminal = c.route == Route::screen;
    device.columns = c.width;
    Console console(device);
    console.detect();
    for (std::size_t i = 0; i < c.bytesBefore; ++i)
        console.consolePutByte('x');
    console.writeConsoleLine(std::string(c.textLength, 't'));
    console.flush();
    return device.standardOutput;
}

std::string bytesBefore(std::size_t n) { return std::string(n, 'x'); }
std::string textBytes(std::size_t n) { return std::string(n, 't'); }

class ConsoleLineTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleLineTest, WritesExactlyTheseBytes)
{
    EXPECT_EQ(run(GetParam()), GetParam().expected);
}

// The fit rule adds the bytes on the line to the text's length: 40 + 50 = 90 exceeds 80, so a line
// end comes first, while 20 + 60 = 80 just fits. Wrapping is separate and belongs to the screen
// alone: 85 single bytes become 80 and 5 there, and an empty text still fits after the 5. On a
// stream the 85 stay whole, so even an empty text starts a new line and two line ends follow.
INSTANTIATE_TEST_SUITE_P(
    FitWrapAndLineEnd, ConsoleLineTest,
    ::testing::Values(
        ConsoleCase{"TitleStaysOnOneRow", Route::screen, 80, 0, 60, textBytes(60) + "\r\n"},
        ConsoleCase{"TextThatDoesNotFitStartsANewLine", Route::screen, 80, 40, 50, bytesBefore(40) + "\r\n" + textBytes(50) + "\r\n"},
        ConsoleCase{"TextThatExactlyFillsTheRowLeavesNoEmptyRow", Route::screen, 80, 20, 60, bytesBefore(20) + textBytes(60) + "\r\n"},
        ConsoleCase{"LongTextAtColumnOneWrapsAfterTheLastColumn", Route::screen, 80, 0, 100, textBytes(80) + "\r\n" + textBytes(20) + "\r\n"},
        ConsoleCase{"FortyColumnsTitleTakesTwoRows", Route::screen, 40, 0, 60, textBytes(40) + "\r\n" + textBytes(20) + "\r\n"},
        ConsoleCase{"UnknownWidthCountsAsEighty", Route::screen, 0, 40, 41, bytesBefore(40) + "\r\n" + textBytes(41) + "\r\n"},
        ConsoleCase{"EmptyTextAlwaysFitsOnTheScreen", Route::screen, 80, 85, 0, bytesBefore(80) + "\r\n" + bytesBefore(5) + "\r\n"},
        ConsoleCase{"StreamKeepsLongLinesWhole", Route::stream, 80, 0, 100, textBytes(100) + "\r\n"},
        ConsoleCase{"StreamAppliesTheFitRule", Route::stream, 80, 40, 50, bytesBefore(40) + "\r\n" + textBytes(50) + "\r\n"},
        ConsoleCase{"StreamNeverWrapsBytesPutOneByOne", Route::stream, 80, 85, 0, bytesBefore(85) + "\r\n" + "\r\n"},
        ConsoleCase{"TextOf256BytesNeverFitsAfterColumnOne", Route::stream, 80, 1, 256, bytesBefore(1) + "\r\n" + textBytes(256) + "\r\n"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The fit rule counts from where the terminal's cursor stood at start; a file or pipe always
// starts at column 1.
TEST(ConsoleTest, TheFitRuleCountsFromTheCursorColumnFoundAtStart)
{
    const struct {
        const char* title;
        bool onTerminal;
        // Counted from 1 as the device reports it, with 0 for unknown; consoleColumn() counts from
        // 0, so 4 here becomes 3 there.
        int cursorColumn;
        int width;
        std::string expected;
    } cases[] = {
        {"fits after the text there", true, 4, 80, textBytes(60) + "\r\n"},
        {"does not fit after it", true, 4, 40, "\r\n" + textBytes(40) + "\r\n" + textBytes(20) + "\r\n"},
        {"column unknown", true, 0, 40, textBytes(40) + "\r\n" + textBytes(20) + "\r\n"},
        {"at the first column", true, 1, 40, textBytes(40) + "\r\n" + textBytes(20) + "\r\n"},
        {"redirected", false, 4, 40, textBytes(60) + "\r\n"},
    };
    // With 3 columns taken, 60 bytes make 63: that fits in 80, but in 40 a line end goes out first
    // and the text then wraps as 40 and 20. Starting at column 0, the same text wraps without a
    // leading line end, because a new line would give it no more room.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FakeConsoleDevice device;
        device.outputIsTerminal = c.onTerminal;
        device.columns = c.width;
        device.cursorColumn = c.onTerminal ? c.cursorColumn : 0;
        Console console(device);
        console.detect();
        EXPECT_EQ(console.consoleColumn(), c.onTerminal && c.cursorColumn > 1 ? c.cursorColumn - 1 : 0);
        console.writeConsoleLine(textBytes(60));
        EXPECT_EQ(device.standardOutput, c.expected);
    }
}

// A text of exactly the row's width must give one line end, not a wrap and a line end; a second
// one would show as an empty row before the next text.
TEST(ConsoleTest, ScreenLineEndLeavesTheCursorAtColumnOne)
{
    FakeConsoleDevice device;
    device.outputIsTerminal = true;
    Console console(device);
    console.detect();
    console.writeConsoleLine(textBytes(80));
    EXPECT_EQ(console.consoleColumn(), 0);
    console.writeConsoleLine(textBytes(10));
    EXPECT_EQ(device.standardOutput, textBytes(80) + "\r\n" + textBytes(10) + "\r\n");
}

// One line goes to both places with different breaks: the 40-column screen splits 60 bytes into 40
// and 20, the printer gets them unbroken with a single line end.
TEST(ConsoleTest, PrinterEchoGetsEveryLineButNoWrap)
{
    FakeConsoleDevice device;
    device.outputIsTerminal = true;
    device.columns = 40;
    Console console(device);
    console.detect();
    console.togglePrinterEcho();
    console.writeConsoleLine(textBytes(60));
    EXPECT_EQ(device.printer, textBytes(60) + "\r\n");
    EXPECT_EQ(device.standardOutput, textBytes(40) + "\r\n" + textBytes(20) + "\r\n");
}

// The device's output is left at its default, which is no terminal, so switching the echo on has
// no effect on the printer.
TEST(ConsoleTest, PrinterEchoOnlyFollowsTheScreenRoute)
{
    FakeConsoleDevice device;
    Console console(device);
    console.detect();
    console.togglePrinterEcho();
    console.writeConsoleLine("abc");
    EXPECT_EQ(device.printer, "");
    EXPECT_EQ(device.standardOutput, "abc\r\n");
}

TEST(ConsoleTest, RefusedPrinterByteIsFailure57)
{
    FakeConsoleDevice device;
    device.outputIsTerminal = true;
    device.printerRefuses = true;
    Console console(device);
    console.detect();
    console.togglePrinterEcho();
    // Caught by hand rather than with EXPECT_THROW, because the failure's code has to be checked
    // as well as its type.
    try {
        console.writeConsoleLine("abc");
        FAIL() << "no failure raised";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, failure::deviceInputOutputError);
    }
}

// Only the input is made a terminal, so an answer taken from the wrong handle would show in one of
// the two checks.
TEST(ConsoleTest, DetectionReadsBothHandles)
{
    FakeConsoleDevice device;
    device.inputIsTerminal = true;
    Console console(device);
    console.detect();
    EXPECT_TRUE(console.inputIsConsole());
    EXPECT_FALSE(console.outputIsConsole());
    EXPECT_EQ(console.screenWidth(), 80);
}

}  // namespace
}  // namespace topscan
