// Titles and comments given to colorcli in UTF-8 are stored in the code page the workspace reads
// them in, and come back as UTF-8 in a .cube file's TITLE.
#include <gtest/gtest.h>

#include "CliArgs.h"
#include "StoredText.h"

TEST(StoredText, Utf8IsStoredInTheCodePageThatHoldsIt) {
    struct TCase {
        const char* utf8;
        const char* stored; // nullptr: refused
        TStoredCodePage page;
    };
    const TCase cases[] = {
        {"Sunset 3", "Sunset 3", TStoredCodePage::Western},
        {"\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD1\x82", "\xC7\xE0\xEA\xE0\xF2",
         TStoredCodePage::Cyrillic}, // Закат
        {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x84\x96"
         "5",
         "\xA8\xEB\xEA\xE0 \xB9"
         "5",
         TStoredCodePage::Cyrillic},                                            // Ёлка №5
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", TStoredCodePage::Western}, // Café €
        {"\xD0\x97 Caf\xC3\xA9", nullptr, TStoredCodePage::Western}, // З and é: no code page has both
        {"\xE6\x97\xA5", nullptr, TStoredCodePage::Western},         // 日
        {"bad \xC3", nullptr, TStoredCodePage::Western},             // cut short
        {"\xC0\xAF", nullptr, TStoredCodePage::Western},             // overlong
        {"\xED\xA0\x80", nullptr, TStoredCodePage::Western},         // a surrogate
        {"", "", TStoredCodePage::Western},
    };
    for (const TCase& c : cases) {
        TStoredCodePage page = TStoredCodePage::Western;
        const std::optional<std::string> got = StoredFromUtf8(c.utf8, &page);
        ASSERT_EQ(got.has_value(), c.stored != nullptr) << c.utf8;
        if (!c.stored) continue;
        EXPECT_EQ(*got, c.stored) << c.utf8;
        EXPECT_EQ(page, c.page) << c.utf8;
        // Read back as the .cube TITLE is written: the same UTF-8.
        EXPECT_EQ(Utf8FromStored(*got), c.utf8) << c.utf8;
    }
}

TEST(StoredText, StoredBytesAreReadInTheirCodePage) {
    struct TCase {
        const char* stored;
        const char* utf8;
    };
    const TCase cases[] = {
        {"\xD2\xF0\xE0\xE2\xE0 \xE8\xE7 PIC38",
         "\xD0\xA2\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB0 \xD0\xB8\xD0\xB7 PIC38"},
        {"Gr\xFC\xDF"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"}, // Grüße: two accented letters stay Western
        {"\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD1\x82",
         "\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD1\x82"}, // UTF-8 already
        {"plain", "plain"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Utf8FromStored(c.stored), c.utf8) << c.stored;
}

TEST(StoredText, TitleAndCommentOptionsAreStoredOrRefused) {
    const std::vector<std::string> args = {
        "in.png",    "--exp-out",  "a.exp", "--title", "\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD1\x82",
        "--comment", "Caf\xC3\xA9"};
    const TSolveOptions o = ParseSolveOptions(args);
    EXPECT_EQ(o.title, std::optional<std::string>("\xC7\xE0\xEA\xE0\xF2"));
    EXPECT_EQ(o.comment, std::optional<std::string>("Caf\xE9"));
    const std::vector<std::string> bad = {"in.png", "--exp-out", "a.exp", "--title", "\xE6\x97\xA5"};
    EXPECT_THROW(ParseSolveOptions(bad), EUsageError);
}
