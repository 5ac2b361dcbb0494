// An input channel over bytes held in memory reads as a channel over a file holding the same bytes
// does, and never reaches the file services.
#include "file_table_fixture.h"
#include "files/line_format.h"

#include <memory>

namespace topscan {
namespace {

using namespace std::string_literals;

std::shared_ptr<const std::string> held(std::string bytes)
{
    return std::make_shared<const std::string>(std::move(bytes));
}

struct Read {
    std::vector<std::string> lines;
    FailureCode failure = 0;  // of the read after the last line
    bool operator==(const Read&) const = default;
};

// Every line up to the end the end test finds, then one read past it.
Read readThrough(FileTable& table, int number)
{
    Read read;
    Text line;
    while (table.endOfFile(number) == 0) {
        readLine(table, number, line);
        read.lines.emplace_back(line.bytes());
    }
    read.failure = testing::failureOf([&] { readLine(table, number, line); });
    return read;
}

TEST_F(FileTableTest, HeldBytesReadAsTheSameBytesInAFile)
{
    const std::string cases[] = {
        "",
        "a.txt\r\nb.txt\r\n",
        "no line end",
        "cr\ronly\r",
        "lf\nonly\n",
        "lf\n\rcr\r\nx\0y\r\n"s,
        "\r\n\r\n",
        "before\x1a" "after\r\n",
        "\x1a" "after",
        std::string(700, 'n') + "\r\n" + std::string(300, 'm') + "\r\nlast\r\n",  // across blocks
        std::string(511, 'n') + "\r\nx\r\n",                                      // CR LF across blocks
    };
    for (const LineRules rules : {LineRules::dosText, LineRules::unixText}) {
        table->useLineRules(rules);
        for (const std::string& bytes : cases) {
            SCOPED_TRACE(::testing::PrintToString(bytes));
            files.addFile("/work/f", bytes);
            open("I", 1, "f");
            const Read fromFile = readThrough(*table, 1);
            table->closeFiles({1});

            files.calls.clear();
            table->openHeldInput(1, text("f"), held(bytes));
            EXPECT_EQ(table->fileLength(1), static_cast<std::int32_t>(bytes.size()));
            const Read fromMemory = readThrough(*table, 1);
            EXPECT_EQ(fromMemory, fromFile);
            EXPECT_EQ(table->endOfFile(1), -1);
            table->closeFiles({1});
            EXPECT_TRUE(files.calls.empty()) << "a held channel asks the file services nothing";
            EXPECT_FALSE(table->isOpen(1));
        }
    }
}

TEST_F(FileTableTest, AHeldChannelIsOpenedAsAFileIsOpened)
{
    // The checks of an opening, before the system would be asked.
    EXPECT_EQ(testing::failureOf([&] { table->openHeldInput(1, text(""), held("x")); }), failure::badFileNameOrNumber);
    EXPECT_EQ(testing::failureOf([&] { table->openHeldInput(0, text("f"), held("x")); }), failure::badFileNameOrNumber);
    EXPECT_EQ(testing::failureOf([&] { table->openHeldInput(1, text("a|b"), held("x")); }), failure::badFileName);
    table->openHeldInput(1, text("f"), held("x\r\n"));
    EXPECT_EQ(testing::failureOf([&] { table->openHeldInput(1, text("g"), held("x")); }), failure::fileAlreadyOpen);
    // The name stands for the file: it is not written while it is being read.
    EXPECT_EQ(openingFailure("O", 2, "f"), failure::fileAlreadyOpen);
    EXPECT_EQ(testing::failureOf([&] { table->openHeldInput(2, text("kybd:x"), held("x")); }),
              failure::deviceUnavailable);
    EXPECT_EQ(table->openCount(), 1u);
    // Its memory counts as a channel's; the fixture checks that closing all gives it back.
    table->closeFiles({});
    EXPECT_EQ(table->openCount(), 0u);
}

// A listing can be many megabytes: once its channel is closed, nothing of the table keeps its
// bytes, which would otherwise stay beside the next listing until the spare channel is used again.
TEST_F(FileTableTest, AClosedHeldChannelLetsGoOfItsBytes)
{
    std::shared_ptr<const std::string> bytes = held("a.txt\r\n");
    const std::weak_ptr<const std::string> watched = bytes;
    table->openHeldInput(1, text("listing"), std::move(bytes));
    table->closeFiles({1});
    EXPECT_TRUE(watched.expired()) << "the closed channel still holds the listing";
}

TEST_F(FileTableTest, AHeldChannelLeftOpenTouchesNoHandleAtTheEnd)
{
    files.addFile("/work/f", "file\r\n");
    table->openHeldInput(1, text("listing"), held("held\r\n"));
    open("I", 2, "f");
    Text line;
    readLine(*table, 1, line);
    EXPECT_EQ(line.bytes(), "held");
    table.reset();
    EXPECT_EQ(files.callsOf(testing::FileCallKind::close).size(), 1u) << "only the file's handle is closed";
}

}  // namespace
}  // namespace topscan
