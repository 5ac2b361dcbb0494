// topscan-cmd as its own process, the way a user or the program's child-process runner starts it.
#include "interpreter_process.h"

namespace topscan::shell {
namespace {

using testing::ProgramRun;
using testing::readFile;
using testing::runInterpreter;
using testing::ScratchDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

// Each test starts in a "work" directory inside its own scratch directory. runInterpreter writes
// ../stdin, ../stdout and ../stderr, so the current directory has to be "work" before it is
// called; those three files then never show up in a listing under test.
class InterpreterProgram : public ::testing::Test {
protected:
    InterpreterProgram()
    {
        fs::create_directory(scratch_.path() / "work");
        // This moves the whole test process. The spawned interpreter inherits the directory, so a
        // relative name means the same file to a test and to the command it runs.
        fs::current_path(scratch_.path() / "work");
        writeFile("a.txt", "alpha\r\n");
        // The upper-case name makes listings show two things: "*.txt" has to match without regard
        // to case, and plain byte order would put "B.TXT" (0x42) ahead of "a.txt" (0x61).
        writeFile("B.TXT", "beta\r\n");
    }

    ScratchDirectory scratch_;
};

TEST_F(InterpreterProgram, RunsTheTextAfterSlashC)
{
    ProgramRun run = runInterpreter({"/C", "dir *.txt /b"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "a.txt\r\nB.TXT\r\n");
    EXPECT_EQ(run.errors, "");
}

TEST_F(InterpreterProgram, JoinsTheArgumentsAfterSlashCWithBlanks)
{
    // No shell stands between the test and the program, so the quotes around a.txt arrive as part
    // of the argument and the interpreter has to take them off itself after joining the words.
    ProgramRun run = runInterpreter({"/c", "copy", "\"a.txt\"", "c.txt"}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "        1 Datei(en) kopiert\r\n");
    EXPECT_EQ(readFile("c.txt"), "alpha\r\n");
}

TEST_F(InterpreterProgram, ReportsAnUnknownCommandWithAFailingStatus)
{
    ProgramRun run = runInterpreter({"/C", "del a.txt"}, "");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "Befehl oder Dateiname nicht gefunden - del\r\n");
    EXPECT_TRUE(fs::exists("a.txt"));
}

TEST_F(InterpreterProgram, KeepsCodePageBytesInMessagesToFiles)
{
    ProgramRun run = runInterpreter({"/C", "dir /w"}, "");
    // The message goes to a file here, and the single byte 0x81 has to arrive unchanged, not as a
    // two-byte UTF-8 letter.
    EXPECT_EQ(run.errors, "Ung\x81ltiger Schalter - /w\r\n");
}

// "\\" separates directories in every name the interpreter is given; the commands are those that
// TopScan builds for a selection such as sub\\*.txt.
TEST_F(InterpreterProgram, TakesBackslashesAsDirectorySeparators)
{
    fs::create_directories("sub/deeper");
    writeFile("sub/one.txt", "one\r\n");
    struct Step {
        const char* command;
        const char* output;
    };
    // The order matters: the second step creates topscan.sng, which the third one reads. Steps
    // that redirect expect empty output because their text lands in the named file, which is read
    // after the loop.
    const Step steps[] = {
        {"dir sub\\*.txt /b >sub\\deeper\\list", ""},
        {"copy \"sub\\one.txt\" topscan.sng", "        1 Datei(en) kopiert\r\n"},
        {"copy topscan.sng \"sub\\one.txt.lns\"", "        1 Datei(en) kopiert\r\n"},
        {"copy sub\\one.txt sub\\deeper", "        1 Datei(en) kopiert\r\n"},
        {"copy sub\\one.txt sub\\deeper\\ >>sub\\deeper\\said", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        ProgramRun run = runInterpreter({"/C", step.command}, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, step.output);
        EXPECT_EQ(run.errors, "");
    }
    EXPECT_EQ(readFile("sub/deeper/list"), "one.txt\r\n");
    EXPECT_EQ(readFile("topscan.sng"), "one\r\n");
    EXPECT_EQ(readFile("sub/one.txt.lns"), "one\r\n");
    EXPECT_EQ(readFile("sub/deeper/one.txt"), "one\r\n");
    EXPECT_EQ(readFile("sub/deeper/said"), "        1 Datei(en) kopiert\r\n");
    // On POSIX a backslash is an ordinary file name byte, so a target that was not translated
    // would appear right here as one file called, for example, "sub\deeper\list".
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

// Absolute paths unquoted, next to switches written alone, after the command word and in runs.
TEST_F(InterpreterProgram, TellsAbsolutePathsFromSwitches)
{
    fs::create_directory("logs");
    writeFile("logs/x.log", "x\r\n");
    std::string here = fs::current_path().string();
    ProgramRun listed = runInterpreter({"/C", "dir " + here + "/logs/*.log /b"}, "");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output, "x.log\r\n");
    EXPECT_EQ(listed.errors, "");
    // The first command has its switch attached to the command word, the second repeats one in a
    // run; a directory given without a pattern lists what it holds.
    for (const std::string& command : {"dir/b " + here + "\\logs", "dir /B/b " + here + "/logs/"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(runInterpreter({"/C", command}, "").output, "x.log\r\n");
    }
    ProgramRun copied = runInterpreter({"/C", "copy /b " + here + "/logs/x.log /y " + here + "/logs/y.log"}, "");
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.errors, "");
    EXPECT_EQ(readFile("logs/y.log"), "x\r\n");
    // "/a" could also be read as an absolute path; the message shows that it is taken as a switch,
    // and the missing "z" that nothing was copied.
    ProgramRun refused = runInterpreter({"/C", "copy /a " + here + "/logs/x.log z"}, "");
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.errors, "Ung\x81ltiger Schalter - /a\r\n");
    EXPECT_FALSE(fs::exists("z"));
}

TEST_F(InterpreterProgram, ReadsCommandsFromStandardInputUntilExit)
{
    // The input mixes both line endings with an empty and a blank line, which give neither output
    // nor an error. "Exit" works in any case, and the absent d.txt proves that the line after it
    // was not run.
    ProgramRun run = runInterpreter({}, "copy a.txt c.txt\ndir *.txt /b\r\n\n   \nExit\ncopy a.txt d.txt\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "        1 Datei(en) kopiert\r\na.txt\r\nB.TXT\r\nc.txt\r\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(fs::exists("d.txt"));
}

TEST_F(InterpreterProgram, ReadsCommandsUntilTheEndOfInput)
{
    // The first command fails without ending the session, and the last line runs although no line
    // end follows it.
    ProgramRun run = runInterpreter({}, "copy missing.txt x\ncopy a.txt e.txt");
    EXPECT_EQ(run.status, 0);  // the status of the last command
    EXPECT_EQ(run.output, "        1 Datei(en) kopiert\r\n");
    EXPECT_EQ(run.errors, "Datei nicht gefunden - missing.txt\r\n");
    EXPECT_EQ(readFile("e.txt"), "alpha\r\n");
}

}  // namespace
}  // namespace topscan::shell
