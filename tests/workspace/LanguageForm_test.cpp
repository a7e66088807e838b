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

namespace {

int32_t W(const TRect& r) {
    return r.right - r.left;
}
int32_t H(const TRect& r) {
    return r.bottom - r.top;
}

} // namespace

TEST(LanguageForm, EveryRowNamedOnceAndPlacedInsideItsParent) {
    const TFormLayout layout = LayoutLanguageForm();
    const TRect client = LanguageFormClient();
    std::set<std::string> names{kLanguageFormName};
    for (const TComponentRow& row : LanguageFormRows()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        ASSERT_TRUE(layout.PlacedAt(row.id)) << row.name;
        TRect r = layout.RectAt(row.id);
        if (row.kind == TComponentKind::Combo) r.bottom = r.top + 24; // the open list may leave the dialog
        const TRect parent = row.parent == kFormParent
                                 ? client
                                 : TRect{0, 0, W(layout.RectAt(row.parent)), H(layout.RectAt(row.parent))};
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= parent.right && r.bottom <= parent.bottom)
            << row.name;
        if (row.parent != kFormParent) {
            EXPECT_LT(row.parent, row.id) << row.name;
        }
        // Its texts are messages of the language files, with text in both (OK is OK everywhere).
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
