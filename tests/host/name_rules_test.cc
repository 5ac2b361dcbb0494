// Which listed names can be handed back as files of the listed directory, by each host's rules.
#include "host/name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace topscan::host {
namespace {

// Holds listed names against the POSIX and the Windows rules, and against the test for DOS device
// names on its own. One table goes through both rule sets, a second test settles which names count
// as devices, and the last joins the two: a device name is a fault of its own kind under the
// Windows rules and no fault under the POSIX ones.
TEST(NameRulesTest, NamesThatLeaveTheDirectoryOrTheQuotes)
{
    struct Case {
        // A std::string and not a pointer, for the row with a NUL inside: made from the bare
        // literal it would be cut to "a" and test another name.
        std::string name;
        // Differs from the Windows column only in the rows with a colon; a backslash or a double
        // quote is unusable here too, although POSIX itself allows both in a file name.
        NameFault onPosix;
        NameFault onWindows;
    } cases[] = {
        {"a.txt", NameFault::none, NameFault::none},
        {"my file.txt", NameFault::none, NameFault::none},
        {"\x84\x94\x81.txt", NameFault::none, NameFault::none},
        {"a^b&c%d.txt", NameFault::none, NameFault::none},
        {"...", NameFault::none, NameFault::none},
        {".hidden", NameFault::none, NameFault::none},
        {"a\">\"b", NameFault::unusable, NameFault::unusable},
        {"a\">", NameFault::unusable, NameFault::unusable},
        {"a\"&b", NameFault::unusable, NameFault::unusable},
        {"\\abs\\path", NameFault::unusable, NameFault::unusable},
        {"/etc/passwd", NameFault::unusable, NameFault::unusable},
        {"sub/a.txt", NameFault::unusable, NameFault::unusable},
        {"..\\a.txt", NameFault::unusable, NameFault::unusable},
        {"a\rb.txt", NameFault::unusable, NameFault::unusable},
        {"a\tb.txt", NameFault::unusable, NameFault::unusable},
        {"a\x7f.txt", NameFault::unusable, NameFault::unusable},
        {std::string("a\0b", 3), NameFault::unusable, NameFault::unusable},
        {".", NameFault::unusable, NameFault::unusable},
        {"..", NameFault::unusable, NameFault::unusable},
        {"", NameFault::unusable, NameFault::unusable},
        // a drive, or a file's named stream
        {"c:a.txt", NameFault::none, NameFault::unusable},
        {"a.txt:stream", NameFault::none, NameFault::unusable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(faultOfListedName(c.name, posixNameRules), c.onPosix) << c.name;
        EXPECT_EQ(faultOfListedName(c.name, windowsNameRules), c.onWindows) << c.name;
    }
}

TEST(NameRulesTest, DosDevicesByTheirBase)
{
    // Case does not count, and what follows the first dot is ignored: "prn.tar.gz" is judged by
    // "prn". Blanks at the end of the base drop out as well, so "nul .txt" is still a device.
    for (const char* name : {"con", "CON", "Con.txt", "nul.txt", "aux.c", "prn.tar.gz", "com1.txt", "COM9", "lpt1.txt",
                             "Lpt9.log", "nul .txt", "con  ", "aux."})
        EXPECT_TRUE(namesDosDevice(name)) << name;
    // Near misses: com and lpt need exactly one digit from 1 to 9, so "com0", "com10" and "com"
    // are ordinary names, as are a leading blank and a device name after the dot.
    for (const char* name : {"cons.txt", "xcon.txt", "com0.txt", "com10.txt", "lpt.txt", "com.txt", "nu.txt",
                             " con.txt", "a.con", "con_1.txt", "comx", ""})
        EXPECT_FALSE(namesDosDevice(name)) << name;
}

TEST(NameRulesTest, DevicesAreNoFilesOnlyOnWindows)
{
    for (const char* name : {"aux.txt", "NUL.txt", "com1.txt", "con"}) {
        EXPECT_EQ(faultOfListedName(name, windowsNameRules), NameFault::device) << name;
        EXPECT_EQ(faultOfListedName(name, posixNameRules), NameFault::none) << name;
    }
}

}  // namespace
}  // namespace topscan::host
