// Asking whether a listed name is a directory, as the extraction does before it copies a name.
#include <gtest/gtest.h>

#include "files/file_table_fixture.h"

namespace topscan {
namespace {

TEST_F(FileTableTest, NamesDirectoryReadsEitherSlashAndNeverFails)
{
    files.addDirectory("/work/sub/inner");
    files.addDirectory("/work/odd+[dir];");
    files.addFile("/work/sub/a.txt", "a");
    struct Case {
        const char* name;
        bool directory;
    } cases[] = {
        {"sub", true},
        {"sub/inner", true},
        {"sub\\inner", true},
        {"/work/sub", true},
        {"odd+[dir];", true},  // bytes no opening would take still get an answer
        {"sub/a.txt", false},
        {"sub\\a.txt", false},
        {"missing", false},
        {"missing\\deeper", false},
        {"", false},
    };
    for (const Case& c : cases) {
        bool answer = !c.directory;
        EXPECT_EQ(testing::failureOf([&] { answer = table->namesDirectory(text(c.name)); }), 0) << c.name;
        EXPECT_EQ(answer, c.directory) << c.name;
    }
    EXPECT_TRUE(files.callsOf(testing::FileCallKind::open).empty()) << "nothing is opened to find out";
}

}  // namespace
}  // namespace topscan
