/*
 * Checks how lines are cut out of an input channel and written to an output channel, under the DOS
 * and the Unix line rules. A table of byte sequences gives the expected lines for both rules, and
 * each row is read once under each. The remaining tests cover what a table of lines cannot show:
 * the length limit, the memory a read needs at its peak, what a failed read leaves in the variable
 * and in the file, and the exact bytes written. Input goes through number 1 and output through
 * number 2. The rules are chosen on the table before the file is opened, and memory limits are set
 * after it, because the channel takes its memory from the same space.
 */
#include "files/line_format.h"

#include "file_table_fixture.h"

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace topscan {
namespace {

using namespace std::string_literals;

class LineFormatTest : public FileTableTest {
protected:
    // Puts the bytes in place as /work/in and opens them as number 1. That number must be free, so
    // tests that call this in a loop close their channels at the end of each round.
    void openInput(const std::string& bytes)
    {
        files.addFile("/work/in", bytes);
        open("I", 1, "in");
    }
    // Gives the failure code of one read, or 0 when the read succeeds.
    FailureCode readFailure(Text& variable)
    {
        return testing::failureOf([&] { readLine(*table, 1, variable); });
    }
};

std::string repeated(std::size_t count, char byte = 'x')
{
    return std::string(count, byte);
}

// Every way a file's bytes split into lines, under the DOS rules and under the Unix ones. Under
// the Unix rules LF, CR LF and CR are each one line end, so no line read holds a CR or an LF; NUL,
// the end mark and the length limit are the same under both. After the last line the file has no
// data left: the end test gives -1 and a further read fails with 62.
using Lines = std::optional<std::vector<std::string>>;
const Lines firstLineTooLong = std::nullopt;  // the first read fails with 5

struct LineCase {
    const char* title;
    // This is a string with a length, because some cases hold a NUL. Those literals need the s
    // suffix, or they would end at the NUL. Literals are also split after \x1A where a hex digit
    // follows, since the escape would otherwise take in the "d" of "def".
    std::string bytes;
    // Under these rules an LF is an ordinary byte of the line, and a CR right after it is stored
    // too instead of ending the line.
    Lines dosLines;
    Lines unixLines;
};

// Prints the title, since the bytes of a row can run to more than 32,000.
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.title;
}

using L = std::vector<std::string>;

// Take "a\n\r\rb". Under the DOS rules the first CR follows an LF and is stored, the second
// follows a CR and ends the line, which gives "a\n\r" and "b". Under the Unix rules the LF ends
// "a" and each CR ends an empty line before "b". A dropped NUL still separates its neighbours: in
// "\n\0\rx" the CR no longer follows an LF, so it ends the line. The longest line ended by an LF
// fails under the DOS rules because "next" joins it, making 32,771 bytes.
const LineCase lineCases[] = {
    // title, bytes, lines under the DOS rules, lines under the Unix rules
    {"CR LF ends", "abc\r\ndef\r\n", L{"abc", "def"}, L{"abc", "def"}},
    {"LF only", "abc\ndef\n", L{"abc\ndef\n"}, L{"abc", "def"}},
    {"CR alone ends", "abc\rdef", L{"abc", "def"}, L{"abc", "def"}},
    {"CR after a stored LF", "abc\n\rdef\r\n", L{"abc\n\rdef"}, L{"abc", "", "def"}},
    {"only the first CR after an LF is kept", "a\n\r\rb", L{"a\n\r", "b"}, L{"a", "", "", "b"}},
    {"LF CR", "a\n\rb", L{"a\n\rb"}, L{"a", "", "b"}},
    {"empty line between", "abc\r\n\r\ndef", L{"abc", "", "def"}, L{"abc", "", "def"}},
    {"empty LF line between", "a\n\nb\n", L{"a\n\nb\n"}, L{"a", "", "b"}},
    {"CR CR LF is two empty lines", "\r\r\n", L{"", ""}, L{"", ""}},
    {"CR LF CR", "a\r\n\rb", L{"a", "", "b"}, L{"a", "", "b"}},
    {"mixed ends in one file", "a\nb\r\nc\rd", L{"a\nb", "c", "d"}, L{"a", "b", "c", "d"}},
    {"NUL is dropped", "a\0b\r\n"s, L{"ab"}, L{"ab"}},
    {"a lone NUL is an empty line", "\0"s, L{""}, L{""}},
    {"NUL between LF and CR", "\n\0\rx\r\n"s, L{"\n", "x"}, L{"", "", "x"}},
    {"NUL between CR and LF", "a\r\0\nb"s, L{"a", "\nb"}, L{"a", "", "b"}},
    {"end mark ends the data", "abc\x1A" "def\r\n", L{"abc"}, L{"abc"}},
    {"end mark right after CR", "abc\r\x1A" "def", L{"abc"}, L{"abc"}},
    {"end mark inside a line ended by an LF", "ab\x1A" "c\n", L{"ab"}, L{"ab"}},
    {"end mark right after LF", "abc\n\x1A" "def\n", L{"abc\n"}, L{"abc"}},
    {"last line without an end", "abc\r\nlast", L{"abc", "last"}, L{"abc", "last"}},
    {"last line without an end after an LF", "abc\nlast", L{"abc\nlast"}, L{"abc", "last"}},
    {"TAB and high bytes unchanged", "\t\x81\xE1\xFF\r\n", L{"\t\x81\xE1\xFF"}, L{"\t\x81\xE1\xFF"}},
    // Lines are searched for bytes below 32 in long runs: each kind at several places in a run of
    // eight, and the bytes around 32 that end nothing.
    {"control bytes that end nothing, in long lines", "ab\x1F\t\x01" "cdefgh\x1Fijklmnop\x1B\xE0\xC0\xA0 \x7F\x80\x9F!\r\nnext",
     L{"ab\x1F\t\x01" "cdefgh\x1Fijklmnop\x1B\xE0\xC0\xA0 \x7F\x80\x9F!", "next"},
     L{"ab\x1F\t\x01" "cdefgh\x1Fijklmnop\x1B\xE0\xC0\xA0 \x7F\x80\x9F!", "next"}},
    {"LF, NUL, end mark and CR late in long lines", "0123456789\n012345\0" "6789abcdefg\r012345678901234\r\nx\x1A" "y"s,
     L{"0123456789\n0123456789abcdefg", "012345678901234", "x"},
     L{"0123456789", "0123456789abcdefg", "012345678901234", "x"}},
    {"254 bytes", repeated(254) + "\r\n", L{repeated(254)}, L{repeated(254)}},
    {"255 bytes, one full piece", repeated(255) + "\r\n", L{repeated(255)}, L{repeated(255)}},
    {"256 bytes", repeated(256) + "\r\n", L{repeated(256)}, L{repeated(256)}},
    {"510 bytes, two full pieces", repeated(510) + "\r", L{repeated(510)}, L{repeated(510)}},
    {"lines across the 512-byte blocks", repeated(511) + "\r" + "\n" + repeated(700, 'y'),
     L{repeated(511), repeated(700, 'y')}, L{repeated(511), repeated(700, 'y')}},
    {"CR LF split over two blocks", repeated(511) + "\r\nz", L{repeated(511), "z"}, L{repeated(511), "z"}},
    {"LF at the end of a 512-byte block", repeated(511) + "\n" + "z", L{repeated(511) + "\nz"}, L{repeated(511), "z"}},
    {"the longest line, 32766 bytes", repeated(32766) + "\r\nnext", L{repeated(32766), "next"},
     L{repeated(32766), "next"}},
    {"the longest line ended by an LF", repeated(32766) + "\nnext", firstLineTooLong, L{repeated(32766), "next"}},
};

class LineTableTest : public LineFormatTest, public ::testing::WithParamInterface<LineCase> {
protected:
    // Opens the row's bytes and reads them to the end, using the line rules already set on the
    // table.
    void expectLines(const Lines& expectedLines)
    {
        openInput(GetParam().bytes);
        Text line;
        // Without an expected list only the first read is checked, and what it leaves in the file
        // is not looked at.
        if (!expectedLines) {
            EXPECT_EQ(readFailure(line), failure::illegalFunctionCall);
            return;
        }
        for (const std::string& expected : *expectedLines) {
            // The end test comes before each read, as in a copying loop. It has to answer 0 even
            // when the line that follows is empty.
            ASSERT_EQ(table->endOfFile(1), 0);
            readLine(*table, 1, line);
            EXPECT_EQ(line.bytes(), expected);
        }
        EXPECT_EQ(table->endOfFile(1), -1);
        // The end test has just answered -1, and a read that ignores it must fail and not give an
        // empty line.
        EXPECT_EQ(readFailure(line), failure::inputPastEnd);
    }
};

TEST_P(LineTableTest, ReadsAsItsLinesUnderDosRules)
{
    expectLines(GetParam().dosLines);
}

TEST_P(LineTableTest, ReadsAsItsLinesUnderUnixRules)
{
    // Set before the file is opened. The DOS test sets nothing, so the DOS rules are the ones a
    // new table has.
    table->useLineRules(LineRules::unixText);
    expectLines(GetParam().unixLines);
}

// A title such as "CR LF ends" becomes the test name CRLFEnds.
std::string testNameOf(const char* title)
{
    std::string name;
    bool wordStart = true;
    for (const char* c = title; *c != '\0'; ++c) {
        // The character functions are undefined for negative values, which a plain char can hold.
        const auto byte = static_cast<unsigned char>(*c);
        // Blanks and punctuation are not allowed in a test name, so they are dropped and only mark
        // where a word starts. Two titles that differ in nothing else would give the same name,
        // which GoogleTest does not accept.
        if (std::isalnum(byte) == 0) {
            wordStart = true;
            continue;
        }
        // Only the first character of a word is changed, so "CR" stays as it is and "254 bytes"
        // becomes 254Bytes.
        name += wordStart ? static_cast<char>(std::toupper(byte)) : *c;
        wordStart = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(ByteSequences, LineTableTest, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase>& tested) { return testNameOf(tested.param.title); });

TEST_F(LineFormatTest, UnderUnixRulesTheLengthLimitHoldsForOneLineAndNotForTheFile)
{
    table->useLineRules(LineRules::unixText);
    std::string manyLines;
    for (int i = 0; i < 2000; ++i)
        manyLines += repeated(29, static_cast<char>('a' + i % 26)) + "\n";  // 60,000 bytes in all
    // The first line is one byte over the longest allowed. The lines after it are longer than the
    // limit only when taken together, so they must all be readable.
    openInput(repeated(32767) + "\n" + manyLines);
    Text variable = text("old");
    EXPECT_EQ(readFailure(variable), failure::illegalFunctionCall);
    EXPECT_EQ(variable.bytes(), "old");
    for (int i = 0; i < 2000; ++i) {
        readLine(*table, 1, variable);
        // The letter changes from line to line, so a line that is lost or read twice is noticed.
        // The first of them also shows that the failed line was consumed with its LF.
        ASSERT_EQ(variable.bytes(), repeated(29, static_cast<char>('a' + i % 26))) << "line " << i;
    }
    EXPECT_EQ(table->endOfFile(1), -1);
}

TEST_F(LineFormatTest, NoDataLeftKeepsTheVariable)
{
    // An end mark as the very first byte leaves as little to read as an empty file does.
    for (const std::string& bytes : {""s, "\x1A" "abc"s}) {
        openInput(bytes);
        Text variable = text("old");
        EXPECT_EQ(readFailure(variable), failure::inputPastEnd);
        EXPECT_EQ(variable.bytes(), "old");
        table->closeFiles({});
    }
}

TEST_F(LineFormatTest, LineOverTheTextLimitFailsAndIsConsumedUpToTheFailingPiece)
{
    struct Case {
        std::size_t length;
        std::string rest;  // what the next read gives
    };
    // 32767 bytes fail at the last append, which carries the line's terminating NUL; a longer
    // line fails when its 129th piece is appended, after 129 * 255 = 32895 bytes.
    const Case cases[] = {
        {32767, "next"},
        {40000, repeated(40000 - 32895)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        openInput(repeated(c.length) + "\r\nnext");
        Text variable = text("old");
        EXPECT_EQ(readFailure(variable), failure::illegalFunctionCall);
        // The variable is replaced only when the whole line has been built, so a failure on the
        // way leaves its old text.
        EXPECT_EQ(variable.bytes(), "old");
        // Reading goes on where the failure stopped it. For 40,000 bytes that is inside the same
        // line, with 7,105 bytes left before its CR LF. For 32,767 the line end was already
        // consumed, so the next line follows.
        readLine(*table, 1, variable);
        EXPECT_EQ(variable.bytes(), c.rest);
        table->closeFiles({});
    }
}

TEST_F(LineFormatTest, BuildingALineNeedsRoomForTheCollectedTextAndTheNextAppend)
{
    // A 600-byte line: pieces of 255 and 510 bytes, then the last append of 601 bytes while the
    // 510 still exist, so 1111 bytes on top of the variable's old text at the peak.
    openInput(repeated(600) + "\r\n" + repeated(600, 'y'));
    Text variable = text("old");
    // One byte under the peak. The variable's old text is already counted as in use, since it must
    // survive the failure.
    StringSpace::setCapacity(StringSpace::inUse() + 1110);
    EXPECT_EQ(readFailure(variable), failure::outOfStringSpace);
    EXPECT_EQ(variable.bytes(), "old");

    StringSpace::setCapacity(StringSpace::inUse() + 1111);
    // The second line is as long as the first and "old" is still held, so exactly the peak of 1111
    // bytes is enough.
    readLine(*table, 1, variable);
    EXPECT_EQ(variable.bytes(), repeated(600, 'y')) << "the failed line was consumed";
}

// However the line lies in the buffer, it needs room for itself and its NUL, and a line that
// finds none is consumed with its line end.
TEST_F(LineFormatTest, AShortLineNeedsRoomForItselfAndItsNul)
{
    struct Case {
        const char* title;
        std::string bytes;
        // Needed to place a line across two blocks. The 500 bytes and their CR LF fill 502 of the
        // first 512, so 10 of the 20 y bytes lie in that block and 10 in the next.
        int linesBefore;  // read with room enough first
        std::string line;
        std::string rest;  // what the next read gives, "" when nothing is left
    };
    const Case cases[] = {
        {"CR LF and more behind", "abc\r\nnext", 0, "abc", "next"},
        {"CR alone and more behind", "abc\rnext", 0, "abc", "next"},
        {"CR as the last byte", "abc\r", 0, "abc", ""},
        {"no line end", "abc", 0, "abc", ""},
        {"an end mark after the CR", "abc\r\x1A" "x", 0, "abc", ""},
        {"254 bytes, the most in one piece", repeated(254) + "\r\nnext", 0, repeated(254), "next"},
        {"an LF in the line", "ab\ncd\r\nnext", 0, "ab\ncd", "next"},
        {"the line across two reads", repeated(500) + "\r\n" + repeated(20, 'y') + "\r\nnext", 1, repeated(20, 'y'),
         "next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The first size has no room for the NUL and must fail, the second just fits. For "abc"
        // these are 3 and 4 bytes.
        for (const std::size_t room : {c.line.size(), c.line.size() + 1}) {
            openInput(c.bytes);
            Text variable = text("old");
            for (int i = 0; i < c.linesBefore; ++i)
                readLine(*table, 1, variable);
            const std::string before(variable.bytes());
            // Set only now, because opening the channel and reading the lines before also take
            // room from the string space.
            StringSpace::setCapacity(StringSpace::inUse() + room);
            if (room == c.line.size()) {
                EXPECT_EQ(readFailure(variable), failure::outOfStringSpace);
                EXPECT_EQ(variable.bytes(), before);
            } else {
                EXPECT_EQ(readFailure(variable), 0);
                EXPECT_EQ(variable.bytes(), c.line);
            }
            // The next read and the next opening need room again, so the limit must not outlast
            // the one read it is meant for.
            StringSpace::setCapacity(StringSpace::defaultCapacity);
            // The same bytes must be left whether the read failed or succeeded.
            if (c.rest.empty()) {
                EXPECT_EQ(table->endOfFile(1), -1);
            } else {
                readLine(*table, 1, variable);
                EXPECT_EQ(variable.bytes(), c.rest) << "the line and its end were consumed";
            }
            table->closeFiles({});
        }
    }
}

TEST_F(LineFormatTest, TheLongestLineFailsWhenTheTextMemoryIsUnderTwiceItsLength)
{
    openInput(repeated(32766));
    Text variable;
    // 50,000 bytes would hold the line itself but not its building. At the last append, 128 pieces
    // of 255 bytes, 32,640 in all, would stand beside the finished 32,767 bytes.
    StringSpace::setCapacity(StringSpace::inUse() + 50000);
    EXPECT_EQ(readFailure(variable), failure::outOfStringSpace);
}

TEST_F(LineFormatTest, WrongModesAndNumbers)
{
    openInput("abc");
    open("O", 2, "out");
    Text variable = text("old");
    // Reading from an output channel fails as if its data had run out, while writing to an input
    // channel is a wrong mode. A number that is not open and one outside the range both give
    // badFileNameOrNumber.
    EXPECT_EQ(testing::failureOf([&] { readLine(*table, 2, variable); }), failure::inputPastEnd);
    EXPECT_EQ(testing::failureOf([&] { readLine(*table, 3, variable); }), failure::badFileNameOrNumber);
    EXPECT_EQ(testing::failureOf([&] { readLine(*table, 0, variable); }), failure::badFileNameOrNumber);
    EXPECT_EQ(testing::failureOf([&] { writeLine(*table, 1, variable); }), failure::badFileMode);
    EXPECT_EQ(testing::failureOf([&] { writeLine(*table, 256, variable); }), failure::badFileNameOrNumber);
    EXPECT_EQ(variable.bytes(), "old");
}

TEST_F(LineFormatTest, WrittenLinesEndInCarriageReturnLineFeedAndNothingIsTranslated)
{
    open("O", 2, "out");
    writeLine(*table, 2, Text());
    writeLine(*table, 2, text("x\ny"));
    // A CR, an end mark, a NUL and a high byte are stored as they are, although the first three
    // would not come back unchanged when read.
    writeLine(*table, 2, Text("\r\x1A\0\xFF"s));
    writeLine(*table, 2, Text(repeated(300)));
    table->closeFiles({});
    // Looked at after closing, since written bytes can still wait in the channel's buffer before
    // that. The empty line has left just its CR LF.
    EXPECT_EQ(files.contents("/work/out"), "\r\nx\ny\r\n\r\x1A\0\xFF\r\n"s + repeated(300) + "\r\n");
}

TEST_F(LineFormatTest, UnderUnixRulesWrittenLinesEndInLineFeedAndNothingIsTranslated)
{
    table->useLineRules(LineRules::unixText);
    open("O", 2, "out");
    writeLine(*table, 2, Text());
    // The CR inside the line is kept, although reading the file back under the same rules would
    // split the line there.
    writeLine(*table, 2, text("x\ry"));
    writeLine(*table, 2, Text("\x1A\0\xFF"s));
    writeLine(*table, 2, Text(repeated(600)));
    table->closeFiles({});
    EXPECT_EQ(files.contents("/work/out"), "\nx\ry\n\x1A\0\xFF\n"s + repeated(600) + "\n");
}

TEST_F(LineFormatTest, UnderUnixRulesCopyingLinesTurnsEveryLineEndIntoLineFeed)
{
    table->useLineRules(LineRules::unixText);
    openInput("one\r\ntwo\rthree\nfour\n\rsix\x1A" "gone");
    open("O", 2, "out");
    Text line;
    // In "four\n\rsix" the LF ends "four" and the CR ends an empty line, so two LFs stand before
    // "six" in the copy. The end mark stops the loop, and neither it nor "gone" is copied.
    while (table->endOfFile(1) == 0) {
        readLine(*table, 1, line);
        writeLine(*table, 2, line);
    }
    table->closeFiles({});
    EXPECT_EQ(files.contents("/work/out"), "one\ntwo\nthree\nfour\n\nsix\n");
}

TEST_F(LineFormatTest, CopyingLinesTurnsEveryLineEndIntoCarriageReturnLineFeed)
{
    openInput("one\r\ntwo\rthree\nstill three\r\x1A" "gone");
    open("O", 2, "out");
    Text line;
    // The LF after "three" is part of the line and is copied as it is. The last CR ends its line,
    // and the end mark right behind it adds no empty line.
    while (table->endOfFile(1) == 0) {
        readLine(*table, 1, line);
        writeLine(*table, 2, line);
    }
    table->closeFiles({});
    EXPECT_EQ(files.contents("/work/out"), "one\r\ntwo\r\nthree\nstill three\r\n");
}

}  // namespace
}  // namespace topscan
