/*
 * Checks the byte-exact reports that MessageWriter sends through a Console, and the message table
 * the texts come from. A run failure gives text, module and address, a start-up failure only the
 * text, and a fatal error its own layout with a number. The report goes to standard output, while
 * a recorded subject is named on standard error.
 */
#include "report/failure_report.h"

#include <gtest/gtest.h>

#include "report/message_table.h"
#include "support/fake_host.h"

namespace topscan {
namespace {

// The order of the members matters: the console is built on the device and the writer on the
// console, so each must be declared after the one it uses. detect() is not called here; a test
// that needs the screen sets the device and calls it itself.
class FailureReportTest : public ::testing::Test {
protected:
    testing::FakeConsoleDevice device;
    Console console{device};
    MessageWriter writer{console};
};

// Both halves of the address are padded to four upper-case hexadecimal digits, so 0x00AB prints as
// 00AB. The two spaces after the module name belong to the expected bytes.
TEST_F(FailureReportTest, RunFailureNamesTheModuleAndAddress)
{
    writer.writeFailureReport(failure::fileNotFound, {0x0F3A, 0x00AB});
    EXPECT_EQ(device.standardOutput,
              "\r\nDatei nicht gefunden in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:00AB\r\n");
}

TEST_F(FailureReportTest, InternalConditionHasTheSameLayout)
{
    writer.writeFailureReport(failure::stringSpaceCorrupt, {0, 0x1F});
    EXPECT_EQ(device.standardOutput,
              "\r\nZeichenkettenbereich besch\x84" "digt in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0000:001F\r\n");
}

// An address is passed here too, but the report must leave it out.
TEST_F(FailureReportTest, StartupReportIsOnlyTheText)
{
    writer.writeFailureReport(failure::startupDosVersion, {0x0F3A, 0x10});
    EXPECT_EQ(device.standardOutput, "\r\nDOS 2.10 oder h\x94here Version erforderlich\r\n");
}

// Only the text is replaced for an unknown code; the location is still printed.
TEST_F(FailureReportTest, CodeWithoutTextGetsTheFallBack)
{
    writer.writeFailureReport(2, {0x0F3A, 0x10});
    EXPECT_EQ(device.standardOutput,
              "\r\nFehler kann nicht ausgegeben werden in Zeile Keine Zeilennummer in Modul TOPSCAN  an Adresse 0F3A:0010\r\n");
}

TEST_F(FailureReportTest, TheRecordedSubjectIsNamedOnStandardErrorAfterARunFailureOnly)
{
    writer.writeFailureReport(failure::fileNotFound, {0x0F3A, 0x00AB});
    EXPECT_EQ(device.standardError, "") << "nothing recorded, nothing named";

    // A later subject replaces the earlier one, and the escape byte 1B becomes "?" while the
    // printable "[2J" after it stays.
    writer.recordSubject("sub/a b.txt");
    writer.recordSubject("sub/\x1B[2Jb.txt");
    writer.writeFailureReport(failure::illegalFunctionCall, {0x0F3A, 0x00AB});
    EXPECT_TRUE(device.standardOutput.ends_with("an Adresse 0F3A:00AB\r\n")) << "the report is as it was";
    EXPECT_EQ(device.standardError, "Unzul\x84ssiger Funktionsaufruf - sub/?[2Jb.txt\r\n") << "the last, control bytes shown as ?";

    // The fake device gathers output across reports, so standard error is emptied before checking
    // that the next one adds nothing. The subject is still recorded at this point.
    device.standardError.clear();
    writer.writeFailureReport(failure::startupDosVersion, {0x0F3A, 0x10});
    EXPECT_EQ(device.standardError, "") << "a start-up report is about no file";
}

// The same number 2 that has no run failure text is known here, and appears in the heading as
// R6002.
TEST_F(FailureReportTest, FatalReportHasNoLocation)
{
    writer.writeFatalReport(2);
    EXPECT_EQ(device.standardOutput, "\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n");
}

TEST_F(FailureReportTest, ReportLineEndPutsTheScreenCursorAtColumnOne)
{
    device.outputIsTerminal = true;
    console.detect();
    console.consolePutByte('x');
    writer.writeReportLineEnd();
    EXPECT_EQ(console.consoleColumn(), 0);
    EXPECT_EQ(device.standardOutput, "x\r\n");
}

TEST(MessageTableTest, TextsAreCodePage437Bytes)
{
    // Some literals are split after a hexadecimal escape because C++ takes every hexadecimal digit
    // that follows into it: "\x9A" directly before "berlauf" would swallow the "be".
    struct Case {
        FailureCode code;
        std::string_view text;
    } cases[] = {
        {failure::overflow, "\x9A" "berlauf"},
        {failure::outOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
        {failure::fileAlreadyOpen, "Datei bereits ge\x94" "ffnet"},
        {failure::pathFileAccessError, "Pfad-/Datei-Zugriffsfehler"},
        {message::keyPrompt, "Beliebige Taste zum Fortsetzen dr\x81" "cken"},
        {message::interrupted, "*Unterbrochen*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageText(c.code), c.text) << c.code;
}

// findMessage() wants the stored number and reports a miss as an empty optional; messageText()
// also accepts plain failure codes and answers a miss with the fall-back text.
TEST(MessageTableTest, LookupIsExact)
{
    EXPECT_FALSE(findMessage(0x1002).has_value());
    EXPECT_FALSE(findMessage(failure::fileNotFound).has_value()) << "numbers are stored as 1000h + n";
    EXPECT_EQ(messageText(0x9801), "Fehler kann nicht ausgegeben werden");
}

}  // namespace
}  // namespace topscan
