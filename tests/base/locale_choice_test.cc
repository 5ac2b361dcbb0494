// The language and encoding that the locale's variables choose for the help and the version.
#include "base/locale_choice.h"

#include <gtest/gtest.h>

namespace topscan::base {
namespace {

// Language and encoding are settled separately: LANG=de_DE.UTF-8 with LC_MESSAGES=C gives English
// in UTF-8. Only the whole code "de" means German, so "dex_DE" and "den" stay English. Without a
// named character set, "de_CH" gives Latin-1 but a bare "de" code page 437.
TEST(LocaleChoiceTest, LanguageAndEncodingFollowTheVariablesInTheCLibrarysOrder)
{
    using enum Language;
    struct Case {
        // Entries in the form NAME=value, handed over as data, so the rows need not change the
        // test process's own environment.
        std::vector<std::string> environment;
        Language language;
        Encoding encoding;
    } cases[] = {
        {{}, english, Encoding::codePage437},
        {{"LANG=C"}, english, Encoding::codePage437},
        {{"LANG=POSIX"}, english, Encoding::codePage437},
        {{"LANG=C.UTF-8"}, english, Encoding::utf8},
        {{"LANG=en_US.utf8"}, english, Encoding::utf8},
        {{"LANG=de_DE.UTF-8"}, german, Encoding::utf8},
        {{"LANG=de"}, german, Encoding::codePage437},
        {{"LANG=de_CH"}, german, Encoding::latin1},
        {{"LANG=de_DE@euro"}, german, Encoding::latin1},
        {{"LANG=de_AT.ISO-8859-15"}, german, Encoding::latin1},
        {{"LANG=de_DE.CP437"}, german, Encoding::codePage437},
        {{"LANG=dex_DE.UTF-8"}, english, Encoding::utf8},
        {{"LANG=den"}, english, Encoding::codePage437},
        // LC_ALL over LC_MESSAGES over LANG for the language, an empty one counting as unset.
        {{"LANG=de_DE.UTF-8", "LC_MESSAGES=C"}, english, Encoding::utf8},
        {{"LANG=C", "LC_MESSAGES=de_DE"}, german, Encoding::codePage437},
        {{"LC_ALL=de_DE.UTF-8", "LC_MESSAGES=C", "LANG=C"}, german, Encoding::utf8},
        {{"LC_ALL=", "LANG=de_DE.UTF-8"}, german, Encoding::utf8},
        // LC_ALL over LC_CTYPE over LANG for the encoding.
        {{"LANG=de_DE.UTF-8", "LC_CTYPE=C"}, german, Encoding::codePage437},
        {{"LANG=C", "LC_CTYPE=C.UTF-8"}, english, Encoding::utf8},
        {{"LC_ALL=C", "LC_CTYPE=C.UTF-8", "LANG=de_DE.UTF-8"}, english, Encoding::codePage437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.environment));
        const LocaleChoice choice = localeChoice(c.environment);
        EXPECT_EQ(choice.language, c.language);
        EXPECT_EQ(choice.encoding, c.encoding);
    }
}

TEST(LocaleChoiceTest, CodePage437BytesInEachEncoding)
{
    // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
    // and the "c" of "ckgabe" is one. The expected strings below are split for the same reason.
    const std::string bytes = "R\x81" "ckgabe \x84\x94\x9A\xE1 \xC4 plain";
    EXPECT_EQ(encodedAs(Encoding::codePage437, bytes), bytes);
    EXPECT_EQ(encodedAs(Encoding::utf8, bytes), "R\xC3\xBC" "ckgabe \xC3\xA4\xC3\xB6\xC3\x9C\xC3\x9F \xE2\x94\x80 plain");
    // Byte 0xC4 is a line-drawing character in code page 437 and has no place in Latin-1, so it
    // becomes "?". Passed on unchanged it would show as a capital A with umlaut.
    EXPECT_EQ(encodedAs(Encoding::latin1, bytes), "R\xFC" "ckgabe \xE4\xF6\xDC\xDF ? plain");
}

}  // namespace
}  // namespace topscan::base
