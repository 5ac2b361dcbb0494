// Starting cmd.exe (COMSPEC) and what the command line and environment of the child hold.
#include <gtest/gtest.h>

#include "host/program_starter-win32.h"
#include "support/windows_scratch_directory.h"

namespace topscan::host {
namespace {

using testing::ScratchDirectory;

// Covers the two pure steps before a child starts, building its command line and its environment
// block, and then real starts through the interpreter named by COMSPEC. The real starts run in a
// scratch directory and judge the child by the files it leaves there, or by the refusal when
// nothing could be started.
TEST(Win32CommandLineTest, IsTheQuotedPathAndTheArgumentsAsTheyStand)
{
    EXPECT_EQ(commandLineFor("C:\\windows\\system32\\cmd.exe", "/C copy \"my file.txt\" topscan.sng"),
              "\"C:\\windows\\system32\\cmd.exe\" /C copy \"my file.txt\" topscan.sng");
    // Empty arguments leave no blank behind the closing quote.
    EXPECT_EQ(commandLineFor("C:\\cmd.exe", ""), "\"C:\\cmd.exe\"");
}

// Builds an environment block as Windows lays it out: a NUL after each entry and one more to end
// the block. An empty list gives a single NUL.
std::wstring block(std::initializer_list<std::wstring_view> entries)
{
    std::wstring text;
    for (auto entry : entries) {
        text += entry;
        text += L'\0';
    }
    return text + L'\0';
}

TEST(Win32ChildEnvironmentTest, CopiesWithoutAskingUnlessTheUserSaidOtherwise)
{
    // The new entry goes in at its sorted place, not at the end: COPYCMD comes after ComSpec and
    // before windir, compared without regard to case.
    EXPECT_EQ(childEnvironment(block({L"=C:=C:\\", L"ALLUSERSPROFILE=x", L"ComSpec=c", L"windir=w"})),
              block({L"=C:=C:\\", L"ALLUSERSPROFILE=x", L"ComSpec=c", L"COPYCMD=/Y", L"windir=w"}));
    // A setting of the user's wins, however its name is capitalised, and the block comes back
    // unchanged.
    EXPECT_EQ(childEnvironment(block({L"CopyCmd=/-Y", L"PATH=p"})), block({L"CopyCmd=/-Y", L"PATH=p"}));
    EXPECT_EQ(childEnvironment(block({})), block({L"COPYCMD=/Y"}));
}

class Win32ProgramStarterTest : public ::testing::Test {
protected:
    Win32ProgramStarterTest()
    {
        wchar_t comspec[MAX_PATH];
        // The length leaves out the closing NUL, and is 0 when COMSPEC is not set; the interpreter
        // is then empty, which the first test below asserts against.
        const DWORD length = ::GetEnvironmentVariableW(L"COMSPEC", comspec, MAX_PATH);
        interpreter = testing::oemBytes(std::wstring_view(comspec, length));
    }

    ScratchDirectory dir;
    std::string interpreter;
    Win32ProgramStarter starter;
    // Declared after dir because it is built from it; members are destroyed in reverse order, so
    // it also goes before the directory does.
    testing::WorkingIn working{dir};
};

TEST_F(Win32ProgramStarterTest, RunsTheCommandTextUnquotedAndWaitsForIt)
{
    ASSERT_FALSE(interpreter.empty()) << "COMSPEC is set on Windows";
    // Reading the file straight after the call works only if the call has waited for the child.
    // The quotes must come through as well, since echo writes them out as it got them.
    EXPECT_EQ(starter.runInterpreter(interpreter, "/C echo \"a b\">quoted.txt").refusal, 0);
    EXPECT_EQ(dir.read("quoted.txt"), "\"a b\"\r\n");
}

TEST_F(Win32ProgramStarterTest, TheChildCopiesWithoutAsking)
{
    // Expects a test environment without a COPYCMD of its own, since an existing one would be
    // kept.
    EXPECT_EQ(starter.runInterpreter(interpreter, "/C set COPYCMD>seen.txt").refusal, 0);
    EXPECT_EQ(dir.read("seen.txt"), "COPYCMD=/Y\r\n");
}

TEST_F(Win32ProgramStarterTest, AProgramThatIsNotThereIsRefusedWith2)
{
    const InterpreterAnswer missing = starter.runInterpreter(dir.oemPath() + "\\missing.exe", "/C echo x");
    EXPECT_EQ(missing.refusal, refusal::fileNotFound);
    EXPECT_EQ(missing.origin.call, "CreateProcessW") << "the refusal keeps the call that met it";
    EXPECT_EQ(missing.origin.code, 2);
    EXPECT_EQ(starter.runInterpreter("\\COMMAND.COM", "/C echo x").refusal, refusal::fileNotFound)
        << "DOS's \\COMMAND.COM is not there";
}

TEST_F(Win32ProgramStarterTest, AFileThatIsNoProgramIsRefused)
{
    // The name ends as a program's does but the content is none. The exact refusal is left open;
    // it must only not be 0 or pass for a lack of memory.
    dir.write("text.exe", "not a program");
    const std::uint16_t answer = starter.runInterpreter(dir.oemPath() + "\\text.exe", "").refusal;
    EXPECT_NE(answer, 0);
    EXPECT_NE(answer, refusal::notEnoughMemory);
}

}  // namespace
}  // namespace topscan::host
