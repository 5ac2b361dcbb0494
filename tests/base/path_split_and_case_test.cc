// The two byte helpers every layer shares: a path split at its last separator, and ASCII case.
#include "base/ascii_case.h"
#include "base/path_split.h"

#include <gtest/gtest.h>

namespace topscan::base {
namespace {

// The two parts put together give the path again in every row. Without a separator the directory
// part is empty, and a path that ends in one has an empty last component.
TEST(PathSplitTest, TheDirectoryPartKeepsItsSeparator)
{
    struct Case {
        const char* path;
        // A set of bytes, not a sequence: with both separators in it, "a/b\\c/d" is split at its
        // last slash, and the backslash before it stays in the directory part.
        const char* separators;
        const char* directoryPart;
        const char* lastComponent;
    } cases[] = {
        {"a.txt", "/", "", "a.txt"},
        {"sub/a.txt", "/", "sub/", "a.txt"},
        {"/a.txt", "/", "/", "a.txt"},
        {"/", "/", "/", ""},
        {"sub/", "/", "sub/", ""},
        {"a/b/c", "/", "a/b/", "c"},
        {"sub\\a.txt", "/", "", "sub\\a.txt"},  // a host name that holds a backslash
        {"sub\\a.txt", "\\/", "sub\\", "a.txt"},
        {"a/b\\c/d", "\\/", "a/b\\c/", "d"},
        {"", "/", "", ""},
    };
    for (const Case& c : cases) {
        const PathSplit split = splitAtLastSeparator(c.path, c.separators);
        EXPECT_EQ(split.directoryPart, c.directoryPart) << c.path;
        EXPECT_EQ(split.lastComponent, c.lastComponent) << c.path;
    }
}

TEST(AsciiCaseTest, OnlyTheAsciiLettersChange)
{
    // Holds each byte value at the index equal to it, so the loop below can use b both as position
    // and as the expected value.
    const std::string every = [] {
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    const std::string upper = asciiUpperCased(every), lower = asciiLowerCased(every);
    for (std::size_t b = 0; b < 256; ++b) {
        const bool small = b >= 'a' && b <= 'z', capital = b >= 'A' && b <= 'Z';
        // char may be signed, so without the cast the bytes from 128 up could come out negative
        // and differ from b. For "a", 97 becomes 65.
        EXPECT_EQ(static_cast<unsigned char>(upper[b]), small ? b - 32 : b) << b;
        EXPECT_EQ(static_cast<unsigned char>(lower[b]), capital ? b + 32 : b) << b;
    }
    EXPECT_EQ(asciiLowerCased("TopScan \x8E\x84.TXT"), "topscan \x8E\x84.txt") << "code page letters stay";
}

}  // namespace
}  // namespace topscan::base
