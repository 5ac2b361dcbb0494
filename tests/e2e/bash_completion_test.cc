// The bash completion in packaging/: options while the words so far are options, file names
// after them, with and without bash-completion's helpers loaded.
#include <gtest/gtest.h>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

const std::string completionScript = std::string(TOPSCAN_SOURCE_DIR) + "/packaging/topscan.bash-completion";
const std::string bashCompletion = "/usr/share/bash-completion/bash_completion";

struct CompletionCase {
    const char* name;
    std::vector<std::string> words;  // the command line up to the word being completed, which is last
    std::string offered;             // the completions, one a line, sorted
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const CompletionCase& c, std::ostream* out)
{
    *out << c.name;
}

// The rows rely on the files that offered() creates. "--notes.txt" is there so that a word
// starting with dashes shows whether options or file names were offered.
const CompletionCase completionCases[] = {
    {"EveryOptionFirst", {"topscan", "--"}, "--\n--help\n--names\n--unix\n--version\n"},
    {"ShortHelpFirst", {"topscan", "-"}, "--\n--help\n--names\n--unix\n--version\n-h\n"},
    {"OptionByItsStart", {"topscan", "--n"}, "--names\n"},
    {"AfterAnOptionNoHelp", {"topscan", "--unix", "--"}, "--\n--names\n--unix\n"},
    {"OptionsInAnyCase", {"topscan", "--UNIX", "--na"}, "--names\n"},
    {"FileNames", {"topscan", "a"}, "a.txt\nab.txt\n"},
    {"FileNamesAfterOptions", {"topscan", "--unix", "--names", "b"}, "b.txt\n"},
    {"DirectoryNames", {"topscan", "su"}, "sub\n"},
    {"InsideASubdirectory", {"topscan", "sub/"}, "sub/c.txt\n"},
    {"AfterTheSelectionDashesAreFileNames", {"topscan", "a.txt", "--"}, "--notes.txt\n"},
    {"AfterTheEndOfOptionsDashesAreFileNames", {"topscan", "--", "--"}, "--notes.txt\n"},
};

class BashCompletionTest : public ::testing::TestWithParam<CompletionCase> {
protected:
    // What the completion offers for `words` in a directory of a few files, with bash-completion's
    // helpers loaded first when `withHelpers`.
    std::string offered(const std::vector<std::string>& words, bool withHelpers)
    {
        // A fresh directory for each call, so the file names offered are exactly those written
        // here.
        TemporaryDirectory dir;
        for (const char* name : {"a.txt", "ab.txt", "b.txt", "sub/c.txt", "--notes.txt"})
            dir.write(name, "x\n");
        std::string script = withHelpers ? ". " + bashCompletion + "\n" : "";
        // Words are put in single quotes unchanged, so a case's word must not hold a single quote
        // itself.
        script += ". '" + completionScript + "'\nCOMP_WORDS=(";
        for (const std::string& word : words)
            script += " '" + word + "'";
        // The index counts from 0 and points at the last word: for topscan, --unix, -- it is 2.
        script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n";
        // Bash sets these itself during a real completion; here the line is the words joined by
        // blanks, with the cursor at its end.
        script += "COMP_LINE=\"${COMP_WORDS[*]}\"\nCOMP_POINT=${#COMP_LINE}\n";
        // Bash passes a completion function the command, the word being completed and the word
        // before it, and this call does the same.
        script += "_topscan topscan \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n";
        // Sorting by bytes makes the order independent of the user's locale: "--version" comes
        // before "-h" because "-" is less than "h".
        script += "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n";
        // The two options keep the user's own startup files from changing the result.
        auto result = testing::runIn(dir.path(), {bash, "--norc", "--noprofile", "-c", script});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        // Anything a completion writes to standard error would land in the middle of the line the
        // user is typing.
        EXPECT_EQ(result.standardError, "");
        return result.standardOutput;
    }

    // A skip here also keeps the test body from running, so offered() never starts an empty
    // program name.
    void SetUp() override
    {
        bash = programOnPath("bash");
        if (bash.empty())
            GTEST_SKIP() << "bash is not installed, so this is not tested";
    }

    std::string bash;
};

TEST_P(BashCompletionTest, OffersOptionsThenFileNames)
{
    EXPECT_EQ(offered(GetParam().words, false), GetParam().offered);
}

TEST_P(BashCompletionTest, OffersTheSameWithBashCompletionsHelpers)
{
    // Checked here and not in SetUp, so that the test without the helpers still runs where they
    // are missing.
    if (::access(bashCompletion.c_str(), R_OK) != 0)
        GTEST_SKIP() << "bash-completion is not installed, so this is not tested";
    EXPECT_EQ(offered(GetParam().words, true), GetParam().offered);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Words, BashCompletionTest, ::testing::ValuesIn(completionCases),
                         [](const ::testing::TestParamInfo<CompletionCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace topscan::e2e
