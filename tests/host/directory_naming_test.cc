// Where the directory part of a name ends, and how a directory's name becomes one, under the
// rules of either host.
#include "host/directory_naming.h"

#include <gtest/gtest.h>

namespace topscan::host {
namespace {

struct NamingCase {
    const char* name;
    const char* onPosix;
    const char* onWindows;
};

TEST(DirectoryNamingTest, DirectoryPartEndsAtTheLastSlashOrALeadingDrive)
{
    const NamingCase cases[] = {
        {"a.txt", "", ""},
        {"sub/a.txt", "sub/", "sub/"},
        {"sub\\deeper/a.txt", "sub\\deeper/", "sub\\deeper/"},
        {"/var/log/", "/var/log/", "/var/log/"},
        {"c:notes.txt", "", "c:"},
        {"Z:*.txt", "", "Z:"},
        {"c:", "", "c:"},
        {"c:sub\\a.txt", "c:sub\\", "c:sub\\"},
        {"c:\\a.txt", "c:\\", "c:\\"},
        {"1:a.txt", "", ""},
        {"\x84:a.txt", "", ""},
        {"ab:c.txt", "", ""},
        {"a", "", ""},
        {"", "", ""},
    };
    for (const NamingCase& c : cases) {
        EXPECT_EQ(directoryPartOf(c.name, posixDirectoryNaming), c.onPosix) << c.name;
        EXPECT_EQ(directoryPartOf(c.name, windowsDirectoryNaming), c.onWindows) << c.name;
    }
}

TEST(DirectoryNamingTest, DirectoryNameGetsOneSeparatorUnlessItEndsInADirectoryPart)
{
    const NamingCase cases[] = {
        {"docs", "docs/", "docs\\"},
        {"docs/inner", "docs/inner/", "docs/inner\\"},
        {"docs\\inner", "docs\\inner\\", "docs\\inner\\"},  // the kind the name already uses
        {"docs/", "docs/", "docs/"},
        {"docs\\", "docs\\", "docs\\"},
        {"/tmp/x", "/tmp/x/", "/tmp/x\\"},
        {"/", "/", "/"},
        {".", "./", ".\\"},
        {"c:", "c:/", "c:"},  // on Windows drive C's current directory, not its root
        {"c:docs", "c:docs/", "c:docs\\"},
    };
    for (const NamingCase& c : cases) {
        EXPECT_EQ(asDirectoryPart(c.name, posixDirectoryNaming), c.onPosix) << c.name;
        EXPECT_EQ(asDirectoryPart(c.name, windowsDirectoryNaming), c.onWindows) << c.name;
    }
}

}  // namespace
}  // namespace topscan::host
