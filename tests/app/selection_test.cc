// What the extraction reads from the selection: whether it would change the listing command, and
// the directory that a one-word selection lists from.
#include "app/selection.h"

#include <gtest/gtest.h>

namespace topscan {
namespace {

TEST(SelectionTest, DirectoryIsEverythingUpToTheLastSlashOfEitherKind)
{
    struct Case {
        const char* fileSpec;
        const char* directory;
    } cases[] = {
        {"*.txt", ""},
        {"a.txt", ""},
        {"sub/*.txt", "sub/"},
        {"sub\\*.txt", "sub\\"},
        {"sub\\deeper/*.txt", "sub\\deeper/"},
        {"sub/deeper\\*.txt", "sub/deeper\\"},
        {"/var/log/*.log", "/var/log/"},
        {"sub/", "sub/"},
        {"..\\*.txt", "..\\"},
        {"\"my dir\\*.txt\"", "my dir\\"},    // the quotes group, they are no part of the name
        {"\"my dir\"\\*.txt", "my dir\\"},
        {"SuB\\\x84rger/*.TXT", "SuB\\\x84rger/"},  // byte for byte, as written
        {"a.txt sub\\*.txt", ""},             // several words are used as listed
        {"sub\\*.txt\t*.doc", ""},
        {"\"a b\\c\" d\\e", ""},
        {"\"sub dir\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectionDirectory(c.fileSpec), c.directory) << c.fileSpec;
}

TEST(SelectionTest, WhatChangesTheListingCommand)
{
    struct Case {
        const char* fileSpec;
        bool changes;
    } cases[] = {
        {"*.txt", false},
        {"a&b", true},
        {"a|b", true},
        {"a<b", true},
        {"a>b", true},
        {"\"a&b|c<d>e\"", false},
        {"\"a\" & b", true},
        {"a\nb", true},
        {"\"a\nb\"", true},
        {"\"a.txt", true},
        {"a\"b\"c\"", true},
        {"\"a\"\"b\"", false},
        {"\"\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectionChangesTheCommand(c.fileSpec), c.changes) << c.fileSpec;
}

}  // namespace
}  // namespace topscan
