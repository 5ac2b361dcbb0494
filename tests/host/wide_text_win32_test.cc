// Conversions between the program's bytes and Windows' characters: exact, or a "?" that no file
// name holds, never a letter that merely looks alike.
#include "host/wide_text-win32.h"

#include <gtest/gtest.h>

namespace topscan::host {
namespace {

const CodePage oem437 = static_cast<CodePage>(437);
const CodePage ansi1252 = static_cast<CodePage>(1252);
const CodePage utf8 = static_cast<CodePage>(65001);

TEST(WideTextTest, ACharacterTheCodePageHoldsIsExact)
{
    EXPECT_EQ(exactlyFromWide(L"\u00e4\u00f6\u00fc\u00df.txt", oem437), "\x84\x94\x81\xe1.txt");
    EXPECT_EQ(exactlyFromWide(L"\u00e4\u00f6\u00fc\u00df.txt", ansi1252), "\xe4\xf6\xfc\xdf.txt");
    EXPECT_EQ(exactlyFromWide(L"\u65e5.txt", utf8), "\xe6\x97\xa5.txt");
    EXPECT_EQ(exactlyFromWide(L"", oem437), "");
    EXPECT_EQ(toWide("\x84\x94\x81.txt", oem437), L"\u00e4\u00f6\u00fc.txt");
    EXPECT_EQ(toWide("\xe4\xf6\xfc.txt", ansi1252), L"\u00e4\u00f6\u00fc.txt");
}

TEST(WideTextTest, ACharacterItCannotHoldHasNoLookAlike)
{
    for (const wchar_t* text : {L"\u0101.txt", L"\u65e5\u672c.txt", L"\u0160.txt", L"a\u2019b"}) {
        EXPECT_FALSE(exactlyFromWide(text, oem437)) << static_cast<unsigned>(text[0]);
        const std::string bytes = fromWide(text, oem437);
        EXPECT_EQ(bytes.find_first_of("aASs'"), text[0] == L'a' ? 0u : std::string::npos) << bytes;
        EXPECT_NE(bytes.find('?'), std::string::npos) << bytes;
    }
    EXPECT_EQ(fromWide(L"\u0101.txt", oem437), "?.txt");
    EXPECT_EQ(exactlyFromWide(L"\u0160.txt", ansi1252), "\x8a.txt");
    // A lone surrogate is no character at all.
    EXPECT_FALSE(exactlyFromWide(std::wstring(L"a\xd800" L"b"), utf8));
}

}  // namespace
}  // namespace topscan::host
