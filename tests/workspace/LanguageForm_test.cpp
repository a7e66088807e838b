// The language dialog without its window: its table and layout, the files it offers and the
// one it selects, the language it names, and what OK does.
#include "workspace/LanguageForm.h"

#include <gtest/gtest.h>

#include <set>

#include "ScratchFolder.h"
#include "localization/Component.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "localization/XLanguage.h"

// Placement is checked with every window's table; the texts are messages of both language files
// (OK is OK everywhere).
TEST(LanguageForm, TextsAreMessagesOfBothLanguageFiles) {
    for (const TComponentRow& row : LanguageFormRows()) {
        EXPECT_EQ(row.tag, 0) << row.name;
        const bool shown = !std::string(row.caption).empty() && row.kind != TComponentKind::Combo;
        const bool fixed = std::string(row.name) == "btOK" || std::string(row.name) == "lbLanguage";
        EXPECT_EQ(row.captionMessage > 0, shown && !fixed) << row.name;
        for (const char* file : {"English.ini", "Russian.ini"}) {
            TLanguage language;
            ASSERT_TRUE(language.LoadFromFile(std::string(TINTGATE_LANGUAGE_SOURCE_DIR) + "/" + file));
            if (row.captionMessage > 0) {
                EXPECT_FALSE(language.GetSectionMessage("Messages", row.captionMessage).empty())
                    << file << row.name;
            }
            EXPECT_FALSE(language.GetSectionMessage("Messages", kMsgLanguageCaption).empty()) << file;
            EXPECT_FALSE(language.GetSectionMessage("Messages", kMsgLanguageLabel).empty()) << file;
        }
    }
}

TEST(LanguageForm, OffersTheFilesSortedAndSelectsTheStoredOneExactly) {
    using V = std::vector<std::string>;
    struct TCase {
        V files;
        std::optional<std::string> stored;
        TLanguageFileChoice expected;
    };
    const TCase cases[] = {
        // No stored choice: the default file.
        {{"Russian.ini", "English.ini"}, std::nullopt, {{"English.ini", "Russian.ini"}, 1}},
        {{"russian.ini", "English.ini", "Deutsch.ini"},
         std::string("English.ini"),
         {{"Deutsch.ini", "English.ini", "russian.ini"}, 1}},
        // Letter case counts for the selection (not for the order).
        {{"English.ini", "Russian.ini"}, std::string("english.ini"), {{"English.ini", "Russian.ini"}, -1}},
        {{}, std::string("English.ini"), {{}, -1}},
        {{"b.ini", "A.ini", "a.ini"}, std::string("a.ini"), {{"A.ini", "a.ini", "b.ini"}, 1}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(OfferLanguageFiles(c.files, c.stored), c.expected) << c.files.size();
}

TEST(LanguageForm, NamesTheLanguageAndOkTakesTheFile) {
    TScratchFolder folder;
    folder.Write(
        "Language/Deutsch.ini",
        "[Language]\r\nLanguage=Deutsch\r\nLangId=1031\r\n[Messages]\r\n0=null\r\n1=eins\r\n[Common]\r\n"
        "1003=Verwalter|Hinweis\r\n");
    folder.Write("Language/Plain.ini", "[Messages]\r\n0=zero\r\n");
    EXPECT_EQ(LanguageLabelOf(folder.Folder(), "Deutsch.ini"), "Language: Deutsch");
    // No [Language] name: nothing after the label's text.
    EXPECT_EQ(LanguageLabelOf(folder.Folder(), "Plain.ini"), "Language: ");

    TMemoryRegistry registry;
    TLanguage language;
    TXLanguage xlanguage(folder.Folder());
    std::string name = "before";
    EXPECT_FALSE(AcceptLanguageFile(folder.Folder(), "", registry, language, xlanguage, name));
    EXPECT_EQ(name, "before");
    EXPECT_FALSE(registry.Contains(kPluginRegistryKey, kLanguageFileNameValue));

    ASSERT_TRUE(AcceptLanguageFile(folder.Folder(), "Deutsch.ini", registry, language, xlanguage, name));
    EXPECT_EQ(name, "Deutsch");
    EXPECT_EQ(language.SectionName(), "Messages");
    EXPECT_EQ(language.GetMessage(1), "eins");
    std::string stored;
    ASSERT_TRUE(registry.ReadString(kPluginRegistryKey, kLanguageFileNameValue, stored));
    EXPECT_EQ(stored, "Deutsch.ini"); // the bare name, no folder
    TMemoryComponent form("MainForm", 0);
    TMemoryComponent& manager = form.Add(std::make_unique<TMemoryComponent>("manager", 1003));
    xlanguage.TranslateTree(form, "Common");
    EXPECT_EQ(manager.Property("Caption"), "Verwalter");
}
