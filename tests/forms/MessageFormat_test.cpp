// Values put into language texts, and letter case of ANSI texts: one rule for every window.
#include <gtest/gtest.h>

#include <vector>

#include "forms/AnsiText.h"
#include "forms/MessageFormat.h"

namespace {

TEST(MessageFormat, ConversionsTakeValuesOfTheirKindInTurn) {
    struct TCase {
        const char* format;
        std::vector<TMessageArg> values;
        const char* expected;
    };
    const TCase cases[] = {
        {"Cannot open the file %s.", {"C:\\a\\exp00001.exp"}, "Cannot open the file C:\\a\\exp00001.exp."},
        {"The example %s was not found in the folder %s.",
         {"Example1.epf", "C:\\P"},
         "The example Example1.epf was not found in the folder C:\\P."},
        {"Step %d", {3}, "Step 3"},
        {"%d", {-2147483647LL - 1}, "-2147483648"},
        {"%d of %d", {size_t{3}, 4u}, "3 of 4"},
        // One value too few: the conversion without one stays, nothing is read past the values.
        {"%s and %s, 100%%", {"x"}, "x and %s, 100%"},
        {"%d%% (%d)", {7}, "7% (%d)"},
        {"%s %s %d %", {"a"}, "a %s %d %"},
        // A conversion of the other kind stays and leaves the value to the next one of its kind.
        {"%d %n %s", {"v"}, "%d %n v"},
        {"%s %n %d", {1}, "%s %n 1"},
        {"%s is %d", {"w", 5}, "w is 5"},
        {"%d then %s", {"w", 5}, "%d then w"},
        // Percent signs: doubled, alone at the end, before any other letter.
        {"trailing %", {"v"}, "trailing %"},
        {"%x %5d", {1}, "%x %5d"},
        {"%%s", {"v"}, "%s"},
        // A value is not read again for conversions of its own.
        {"%s", {"50%s"}, "50%s"},
        {"no conversion", {"v", 1}, "no conversion"},
        {"", {"v"}, ""},
        {"%s", {}, "%s"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatMessageText(c.format, c.values), c.expected) << c.format;
}

TEST(AnsiText, LetterCaseOfLatinAndCyrillic) {
    struct TCase {
        const char* a;
        const char* b;
        int order; // of a against b, letter case ignored
    };
    const TCase cases[] = {
        {"Russian", "RUSSIAN", 0},
        {"\xD0\xF3\xF1\xF1\xEA\xE8\xE9", "\xF0\xF3\xF1\xF1\xEA\xE8\xE9", 0}, // Русский, русский (1251)
        {"\xA8\xEB\xEA\xE0", "\xB8\xEB\xEA\xE0", 0},                         // Ёлка, ёлка
        {"\xC0", "\xE0", 0},                                                 // А, а
        {"\xDF", "\xFF", 0},                                                 // Я, я
        {"abc", "ABD", -1},
        {"ab", "AB c", -1},
        {"b", "A", 1},
        {"_", "a", -1}, // folded to small letters: the underscore before the letters
        {"", "", 0},
        {"\xC0", "\xC1", -1},
        {"\xD7", "\xF7", 0}, // Ч, ч: within the Cyrillic range, not the Latin-1 multiplication sign
        {"\xC9", "\xE9", 0},
        {"\xA9", "\xB9", -1}, // no letters: compared as bytes
    };
    for (const TCase& c : cases) {
        const int order = CompareTextAnsi(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(CompareTextAnsi(c.b, c.a) == 0, c.order == 0) << c.a << " / " << c.b;
        EXPECT_EQ(SameTextAnsi(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
    }
}

} // namespace
