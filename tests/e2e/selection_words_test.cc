// A selection of several words: each word is listed in its own directory, and the files of the
// same names in the current directory are never the ones examined. Every case runs with the
// bundled interpreter in this process and with topscan-cmd as the child that COMSPEC names.
#include <gtest/gtest.h>

#include "e2e/e2e.h"

namespace topscan::e2e {
namespace {

using testing::TemporaryDirectory;

struct WordsCase {
    const char* selection;
    const char* summary;
    std::vector<std::string> excerpts;  // the excerpts made, each with the file's two lines
};

// sub/a.txt and sub/b.txt, other/c.txt, the decoys a.txt and b.txt in the current directory, and
// a directory c.txt there holding a file.
void writeFiles(const TemporaryDirectory& dir)
{
    for (const char* name : {"sub/a.txt", "sub/b.txt", "other/c.txt", "a.txt", "b.txt", "c.txt/inner.txt"})
        dir.write(name, std::string("first of ") + name + "\r\nsecond\r\n");
}

TEST(SelectionWordsTest, EachWordIsListedInItsOwnDirectory)
{
    const WordsCase cases[] = {
        {"sub/a.txt sub/b.txt", "first of sub/a.txt\r\nfirst of sub/b.txt\r\n", {"sub/a.txt", "sub/b.txt"}},
        {"a.txt sub/b.txt", "first of a.txt\r\nfirst of sub/b.txt\r\n", {"a.txt", "sub/b.txt"}},
        {"sub/a.txt b.txt", "first of sub/a.txt\r\nfirst of b.txt\r\n", {"sub/a.txt", "b.txt"}},
        // the words' order, then each listing's
        {"b.txt sub\\*.txt", "first of b.txt\r\nfirst of sub/a.txt\r\nfirst of sub/b.txt\r\n",
         {"b.txt", "sub/a.txt", "sub/b.txt"}},
        {"sub\\b.txt \"sub\"\\a.txt", "first of sub/b.txt\r\nfirst of sub/a.txt\r\n", {"sub/b.txt", "sub/a.txt"}},
        // c.txt is a directory here, and other/c.txt the file selected
        {"sub/a.txt other/c.txt", "first of sub/a.txt\r\nfirst of other/c.txt\r\n", {"sub/a.txt", "other/c.txt"}},
        {"other sub/b.txt", "first of other/c.txt\r\nfirst of sub/b.txt\r\n", {"other/c.txt", "sub/b.txt"}},
        // a switch goes with every word's listing
        {"a.txt /b sub/*.txt", "first of a.txt\r\nfirst of sub/a.txt\r\nfirst of sub/b.txt\r\n",
         {"a.txt", "sub/a.txt", "sub/b.txt"}},
    };
    const std::vector<std::string> everyExcerpt = {"sub/a.txt", "sub/b.txt", "other/c.txt", "a.txt", "b.txt", "c.txt"};
    for (const Interpreter interpreter : {Interpreter::inProcess, Interpreter::child}) {
        for (const WordsCase& c : cases) {
            TemporaryDirectory dir;
            writeFiles(dir);
            const std::string where = std::string(nameOf(interpreter)) + ": " + c.selection;
            auto run = runTopscan(dir, std::string(c.selection) + " [2]", environmentFor(interpreter));
            EXPECT_EQ(run.exitCode, 0) << where << "\n" << run.standardOutput;
            EXPECT_EQ(dir.read("topscan.out"), c.summary) << where;
            for (const std::string& name : everyExcerpt) {
                const bool made = std::find(c.excerpts.begin(), c.excerpts.end(), name) != c.excerpts.end();
                EXPECT_EQ(dir.read(name + ".lns"), made ? "first of " + name + "\r\nsecond\r\n" : "<missing>")
                    << where << ": " << name << ".lns";
            }
            EXPECT_EQ(dir.read("a.txt"), "first of a.txt\r\nsecond\r\n") << where;
            EXPECT_EQ(dir.read("c.txt/inner.txt"), "first of c.txt/inner.txt\r\nsecond\r\n") << where;
        }
    }
}

// A word that lists nothing leaves the result incomplete, and the words after it are still
// examined; its listing does not leave the word before's listing to be examined twice.
TEST(SelectionWordsTest, AWordThatListsNothingLeavesTheOthers)
{
    for (const Interpreter interpreter : {Interpreter::inProcess, Interpreter::child}) {
        TemporaryDirectory dir;
        writeFiles(dir);
        auto run = runTopscan(dir, "sub/a.txt missing/*.txt b.txt [2]", environmentFor(interpreter));
        EXPECT_EQ(run.exitCode, 2) << nameOf(interpreter) << "\n" << run.standardOutput;
        EXPECT_EQ(dir.read("topscan.out"), "first of sub/a.txt\r\nfirst of b.txt\r\n") << nameOf(interpreter);
        EXPECT_EQ(dir.read("topscan.tmp"), "b.txt\r\n") << nameOf(interpreter) << ": the last word's listing";
    }
}

}  // namespace
}  // namespace topscan::e2e
