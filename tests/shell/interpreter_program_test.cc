// topscan-cmd as its own process, the way a user or the program's child-process runner starts it.
#include "shell_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace topscan::shell {
namespace {

using testing::readFile;
using testing::ScratchDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string output;
    std::string errors;
};

// The handles go to files outside the scratch directory's listing: ../ is the scratch itself.
ProgramRun runInterpreter(const std::vector<std::string>& arguments, const std::string& input)
{
    writeFile("../stdin", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "../stdin", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "../stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "../stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(TOPSCAN_CMD_BINARY)};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    ProgramRun run;
    if (posix_spawn(&child, TOPSCAN_CMD_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = readFile("../stdout");
    run.errors = readFile("../stderr");
    return run;
}

class InterpreterProgram : public ::testing::Test {
protected:
    InterpreterProgram()
    {
        fs::create_directory(scratch_.path() / "work");
        fs::current_path(scratch_.path() / "work");
        writeFile("a.txt", "alpha\r\n");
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
    ProgramRun run = runInterpreter({"/C", "dir /q"}, "");
    EXPECT_EQ(run.errors, "Ung\x81ltiger Schalter - /q\r\n");
}

TEST_F(InterpreterProgram, ReadsCommandsFromStandardInputUntilExit)
{
    ProgramRun run = runInterpreter({}, "copy a.txt c.txt\ndir *.txt /b\r\n\n   \nExit\ncopy a.txt d.txt\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "        1 Datei(en) kopiert\r\na.txt\r\nB.TXT\r\nc.txt\r\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(fs::exists("d.txt"));
}

TEST_F(InterpreterProgram, ReadsCommandsUntilTheEndOfInput)
{
    ProgramRun run = runInterpreter({}, "copy missing.txt x\ncopy a.txt e.txt");
    EXPECT_EQ(run.status, 0);  // the status of the last command
    EXPECT_EQ(run.output, "        1 Datei(en) kopiert\r\n");
    EXPECT_EQ(run.errors, "Datei nicht gefunden - missing.txt\r\n");
    EXPECT_EQ(readFile("e.txt"), "alpha\r\n");
}

}  // namespace
}  // namespace topscan::shell
