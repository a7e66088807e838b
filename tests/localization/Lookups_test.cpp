#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "localization/Component.h"
#include "localization/GXLocalizer.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "localization/PathUtil.h"
#include "localization/XLanguage.h"

namespace {

std::unique_ptr<TMemoryComponent> Comp(std::string name, int32_t tag) {
    return std::make_unique<TMemoryComponent>(std::move(name), tag);
}

} // namespace

// ---- message table

TEST(Language, MessagesAreValuesFetchedByKeyInFileOrder) {
    TScratchFolder dir;
    std::string path =
        dir.Write("l.ini", "[Language]\nLanguage=Test\n[Messages]\na=x\nb=y\na=z\n[Other]\nq=1\n"
                           "[language]\nw=2\n");
    TLanguage lang;
    ASSERT_TRUE(lang.LoadFromFile(path));
    lang.SelectSection("messages");
    EXPECT_EQ(lang.SectionIndex(), 0);
    EXPECT_EQ(lang.GetMessage(0), "x");
    EXPECT_EQ(lang.GetMessage(1), "y");
    EXPECT_EQ(lang.GetMessage(2), "x");
    EXPECT_EQ(lang.GetMessage(3), "");
    EXPECT_EQ(lang.GetMessage(-1), "");
    EXPECT_EQ(lang.GetSectionMessage("OTHER", 0), "1");
    // Only the first section spelled exactly "Language" is left out; the other one is read through
    // the profile, which finds the first section of that name whatever its case.
    ASSERT_EQ(lang.SectionCount(), 3u);
    EXPECT_EQ(lang.SectionNameAt(2), "language");
    EXPECT_EQ(lang.GetSectionMessage("Language", 0), "Test");
    EXPECT_EQ(TLanguage::ReadLanguageName(path), "Test");

    lang.SelectSection("Missing");
    EXPECT_EQ(lang.SectionIndex(), -1);
    EXPECT_EQ(lang.GetMessage(0), "");
}

TEST(Language, FailedLoadKeepsTheTableAndReloadRefreshesTheSection) {
    TScratchFolder dir;
    TLanguage lang;
    EXPECT_EQ(lang.GetMessage(0), "");
    EXPECT_FALSE(lang.LoadFromFile(dir.Folder() + "/none.ini"));
    EXPECT_EQ(TLanguage::ReadLanguageName(dir.Folder() + "/none.ini"), "");

    ASSERT_TRUE(lang.LoadFromFile(dir.Write("a.ini", "[X]\n1=x\n[Messages]\n1=first\n")));
    lang.SelectSection("Messages");
    EXPECT_EQ(lang.GetMessage(0), "first");
    EXPECT_FALSE(lang.LoadFromFile(dir.Folder() + "/none.ini"));
    EXPECT_EQ(lang.GetMessage(0), "first");

    // The new file has "Messages" at another position and fewer sections.
    ASSERT_TRUE(lang.LoadFromFile(dir.Write("b.ini", "[Messages]\n1=second\n")));
    EXPECT_EQ(lang.SectionIndex(), 0);
    EXPECT_EQ(lang.GetMessage(0), "second");
    ASSERT_TRUE(lang.LoadFromFile(dir.Write("c.ini", "[Y]\n1=y\n")));
    EXPECT_EQ(lang.GetMessage(0), "");
}

TEST(Language, TheLanguageIdOfTheLoadedFileNamesTheCodePageOfItsTexts) {
    TScratchFolder dir;
    struct TCase {
        const char* text;
        uint16_t id;
    };
    // Only the low 16 bits count; no id, or one that is no number, is 0.
    for (const TCase& c :
         {TCase{"[Language]\nLangId=1049\n[Messages]\n0=x\n", 1049},
          TCase{"[Language]\nLangId=66585\n", 0x0419}, TCase{"[Messages]\n0=x\n", 0},
          TCase{"[Language]\nLangId=Russian\n", 0}, TCase{"[language]\nLangId=1033\n", 1033}}) {
        TLanguage lang;
        ASSERT_TRUE(lang.LoadFromFile(dir.Write("l.ini", c.text))) << c.text;
        EXPECT_EQ(lang.LangId(), c.id) << c.text;
        EXPECT_EQ(TLanguage::ReadLanguageId(dir.Folder() + "/l.ini"), c.id) << c.text;
    }
    // A failed load keeps the id of the file still loaded.
    TLanguage lang;
    ASSERT_TRUE(lang.LoadFromFile(dir.Write("ru.ini", "[Language]\nLangId=1049\n")));
    EXPECT_FALSE(lang.LoadFromFile(dir.Folder() + "/none.ini"));
    EXPECT_EQ(lang.LangId(), 1049);
    EXPECT_EQ(TLanguage::ReadLanguageId(dir.Folder() + "/none.ini"), 0);
}

// ---- component texts

TEST(XLanguage, TranslateSplitsCaptionAndHint) {
    TScratchFolder dir;
    std::string path =
        dir.Write("t.ini", "[Common]\n1=Caption only\n2=|Hint only\n3=Cap|\n4=\\s\\sTwo|line\\none\n"
                           "5=A|b|c\n6=\\\\s\n7=\\snot\\n\n[Other]\n1=Other caption|Other hint\n");
    TXLanguage x(dir.Folder());
    x.Open(path);
    ASSERT_TRUE(x.HasProfile());

    struct TCase {
        int32_t id;
        std::string caption, hint;
    } cases[] = {{1, "Caption only", "h0"}, {2, "c0", "Hint only"}, {3, "Cap", "h0"},
                 {4, "  Two", "line\none"}, {5, "A", "b|c"},        {6, "\\ ", "h0"},
                 {7, " not\n", "h0"},       {99, "c0", "h0"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        TMemoryComponent comp("c", c.id);
        comp.SetTextProperty("Caption", "c0");
        comp.SetTextProperty("Hint", "h0");
        x.Translate(c.id, comp, "Common");
        EXPECT_EQ(comp.Property("Caption"), c.caption);
        EXPECT_EQ(comp.Property("Hint"), c.hint);
    }
    // An empty section argument keeps the current one; another one becomes current.
    TMemoryComponent comp("c", 1);
    x.Translate(1, comp, "");
    EXPECT_EQ(comp.Property("Caption"), "Caption only");
    x.Translate(1, comp, "Other");
    EXPECT_EQ(comp.Property("Hint"), "Other hint");
    EXPECT_EQ(x.SectionName(), "Other");

    // Components without the property are left alone.
    TMemoryComponent noHint("n", 1, {"Caption"});
    x.Translate(1, noHint, "Other");
    EXPECT_FALSE(noHint.HasProperty("Hint"));
    EXPECT_EQ(noHint.Property("Caption"), "Other caption");
}

TEST(XLanguage, TranslateTreeVisitsOwnedComponentsAndActions) {
    TScratchFolder dir;
    TXLanguage x(dir.Folder());
    x.Open(dir.Write("t.ini", "[Common]\n1000=Window|Wh\n1001=Menu|Mh\n1002=Action|Ah\n0=Zero\n-1=Neg\n"));
    TMemoryComponent root("form", 1000);
    auto& menu = root.Add(Comp("menu", 1001));
    auto& untagged = root.Add(Comp("panel", 0));
    auto& inner = untagged.Add(Comp("inner", 1001));
    auto& negative = root.Add(Comp("neg", -1));
    auto& actions = root.Add(Comp("actions", 0));
    actions.SetActionList(true);
    auto& action = actions.Add(Comp("act", 1002));

    x.TranslateTree(root, "Common");
    EXPECT_EQ(root.Property("Caption"), "Window");
    EXPECT_EQ(menu.Property("Hint"), "Mh");
    EXPECT_EQ(inner.Property("Caption"), "Menu");
    EXPECT_EQ(untagged.Property("Caption"), "");
    EXPECT_EQ(negative.Property("Caption"), "");
    EXPECT_EQ(action.Property("Caption"), "Action");
}

TEST(XLanguage, OpenTriesTheCandidatesInOrder) {
    TScratchFolder dir;
    const std::string folder = tgpath::IncludeTrailingSeparator(dir.Folder());
    dir.Write("Language/Lang.ini", "[S]\n1=from Language\n");
    dir.Write("Prog.ini", "[S]\n1=from program folder\n");
    auto caption = [](TXLanguage& x) {
        TMemoryComponent c("c", 1);
        x.Translate(1, c, "S");
        return c.Property("Caption");
    };

    TXLanguage x(dir.Folder());
    x.Open("Lang.ini");
    EXPECT_EQ(caption(x), "from Language");
    x.Open("Prog.ini");
    EXPECT_EQ(caption(x), "from program folder");
    // The extension is replaced by ".ini" when the name as written does not exist.
    x.Open("Prog.lng");
    EXPECT_EQ(caption(x), "from program folder");
    EXPECT_EQ(x.FileName(), folder + "Prog.ini");
    x.Open(folder + "Language" + tgpath::kSeparator + "Lang.ini");
    EXPECT_EQ(caption(x), "from Language");

    x.Open("Nowhere.ini");
    EXPECT_FALSE(x.HasProfile());
    TMemoryComponent untouched("c", 1);
    untouched.SetTextProperty("Caption", "built in");
    x.Translate(1, untouched, "S");
    EXPECT_EQ(untouched.Property("Caption"), "built in");

    // The short-name expansion and the resource come from the environment.
    TXLanguage::TEnvironment env = TXLanguage::DefaultEnvironment();
    env.LongPathName = [&](const std::string& p) { return p == "SHORT~1.INI" ? folder + "Prog.ini" : p; };
    env.ReadResource = [](const std::string& n) {
        return n == "Res.ini" ? std::optional<std::string>("[S]\n1=from resource\n") : std::nullopt;
    };
    TXLanguage y(dir.Folder(), env);
    y.Open("SHORT~1.INI");
    EXPECT_EQ(caption(y), "from program folder");
    y.Open("Res.ini");
    EXPECT_EQ(caption(y), "from resource");
}

// ---- form localizer

namespace {

struct TLocalizerFixture : ::testing::Test {
    TScratchFolder dir;
    std::string Lang(const std::string& name, const std::string& text) {
        return dir.Write("Language/" + name, text);
    }
};

} // namespace

TEST_F(TLocalizerFixture, ChosenLanguageLoadsOverTheDefault) {
    Lang("English.ini", "[Language]\nLanguage=English\nLangId=1033\nHelpFile=en.chm\n"
                        "[Common]\n600=Organizer\n601=Only in English\n700=English line\\nbreak\n");
    Lang("Russian.ini",
         "[Language]\nLanguage=Russian\nLangId=1049\nHelpFile=ru.chm\n[Common]\n600=Organizer RU\n");
    TGXLocalizer loc(dir.Folder());
    loc.HelpFile = "app.chm";
    ASSERT_EQ(loc.Languages().size(), 2u);

    loc.SetLanguage(1049);
    const TGXLocalizedStrings& common = loc.Strings("COMMON");
    EXPECT_EQ(common.GetText(600, "d"), "Organizer RU");
    EXPECT_EQ(common.GetText(601, "d"), "d"); // 1033 is not the default language
    EXPECT_EQ(loc.HelpFile, "ru.chm");
    EXPECT_EQ(loc.CurrentLangId, 1049);

    loc.SetLanguage(1033);
    const TGXLocalizedStrings& c2 = loc.Strings("Common");
    EXPECT_EQ(c2.GetText(600, "d"), "Organizer");
    EXPECT_EQ(c2.GetText(601, "d"), "Only in English");
    EXPECT_EQ(c2.GetText(700, "d"), "English line\nbreak");
    EXPECT_EQ(c2.Lines().size(), 3u); // the default's 600 was dropped
    EXPECT_EQ(loc.HelpFile, "en.chm");
    EXPECT_EQ(loc.CurrentLanguage()->Name, "English");

    // An unknown id keeps the language last set.
    loc.SetLanguage(1031);
    EXPECT_EQ(loc.CurrentLangId, 1033);
    EXPECT_EQ(loc.Strings("Common").GetText(601, "d"), "Only in English");
}

TEST_F(TLocalizerFixture, LaterFileOfOneLanguageWinsAndRescanningAddsNothing) {
    Lang("a.ini", "[Language]\nLangId=1049\nLanguage=First\n[Common]\n600=from a\n601=a only\n");
    Lang("b.ini", "[Language]\nLangId=1049\n[Common]\n600=from b\n");
    Lang("ignored.ini", "[Language]\nLanguage=No id\n[Common]\n600=ignored\n");
    dir.Write("Language/notini.txt", "[Language]\nLangId=1049\n[Common]\n600=not a language file\n");
    TGXLocalizer loc(dir.Folder());
    loc.AddFolder(tgpath::Join(dir.Folder(), "Language")); // the same folder again
    ASSERT_EQ(loc.Languages().size(), 1u);
    EXPECT_EQ(loc.Languages()[0]->Files.size(), 2u);
    EXPECT_EQ(loc.Languages()[0]->Name, "First"); // b.ini has no name: the old one stays

    loc.SetLanguage(1049);
    auto& common = loc.Strings("Common");
    EXPECT_EQ(common.GetText(600, ""), "from b");
    EXPECT_EQ(common.GetText(601, ""), "a only");
}

TEST_F(TLocalizerFixture, ParentTablesAreSearchedAndLoopsEnd) {
    Lang("r.ini", "[Language]\nLangId=1049\n[Common]\n16=Save As\n[Buttons:Common]\n1=OK\n"
                  "[Loop1:Loop2]\n1=one\n[Loop2:Loop1]\n2=two\n[Self:self]\n3=self\n[Orphan:Missing]\n4=o\n");
    TGXLocalizer loc(dir.Folder());
    loc.SetLanguage(1049);
    const TGXLocalizedStrings& buttons = loc.Strings("Buttons");
    EXPECT_EQ(buttons.ParentName(), "Common");
    EXPECT_EQ(buttons.GetText(16, "x"), "Save As");
    EXPECT_EQ(buttons.GetText(1, "x"), "OK");
    EXPECT_EQ(loc.Strings("Loop1").GetText(2, "x"), "two");
    EXPECT_EQ(loc.Strings("Loop1").GetText(9, "x"), "x");
    EXPECT_EQ(loc.Strings("Self").GetText(9, "x"), "x");
    EXPECT_EQ(loc.Strings("Orphan").GetText(9, "x"), "x");

    TMemoryComponent c("btn", 0);
    buttons.SetPropSuffix(16, c, "Caption", "...");
    EXPECT_EQ(c.Property("Caption"), "Save As...");
    buttons.SetProp(1, c, "Hint");
    EXPECT_EQ(c.Property("Hint"), "OK");
    buttons.SetProp(77, c, "Hint");
    EXPECT_EQ(c.Property("Hint"), "OK");
    // Asking for a missing table creates it empty.
    size_t n = loc.TableCount();
    EXPECT_EQ(loc.Strings("Fresh").GetText(1, "d"), "d");
    EXPECT_EQ(loc.TableCount(), n + 1);
}

TEST_F(TLocalizerFixture, FilesWithSeveralLanguages) {
    Lang("multi.ini", "[Language]\nLangSection=Dlg\n[Dlg:1049]\n1=Русский\n[Dlg:1033]\n1=English\n"
                      "[Dlg:abc]\n1=bad id\n[dlg:1031]\n1=wrong case\n[Dlg:1049extra]\n1=long\n");
    TGXLocalizer loc(dir.Folder());
    ASSERT_EQ(loc.Languages().size(), 2u); // 1049 and 1033 ("1049e" is not a number)
    loc.SetLanguage(1033);
    EXPECT_EQ(loc.Strings("Dlg").GetText(1, ""), "English");
    loc.SetLanguage(1049);
    EXPECT_EQ(loc.Strings("Dlg").GetText(1, ""), "Русский");
}

TEST_F(TLocalizerFixture, WindowsAreLocalizedOnRegistrationAndAfterEverySetLanguage) {
    Lang("r.ini", "[Language]\nLangId=1049\n[Common]\n600=Caption\n");
    TGXLocalizer loc(dir.Folder());

    struct TOrganizer : TGXForm {
        using TGXForm::TGXForm;
        int calls = 0;
        std::string caption;
        void Localize() override {
            ++calls;
            caption = localizer_->Strings("Common").GetText(600, "Collection Organizer");
        }
    };
    {
        TOrganizer early(&loc);
        early.FormCreated();
        EXPECT_EQ(early.calls, 0); // not active yet
        loc.SetLanguage(1049);
        EXPECT_EQ(early.calls, 1);
        EXPECT_EQ(early.caption, "Caption");
        TOrganizer late(&loc);
        late.FormCreated();
        EXPECT_EQ(late.calls, 1);
        EXPECT_EQ(loc.ListenerCount(), 2u);
    }
    EXPECT_EQ(loc.ListenerCount(), 0u);
}

TEST(Localizer, NoLanguageAtAllOnlyNotifies) {
    TScratchFolder dir;
    TGXLocalizer loc(dir.Folder());
    loc.HelpFile = "keep.chm";
    int calls = 0;
    loc.RegisterForm(&calls, [&](void*) { ++calls; });
    loc.SetLanguage(1049);
    EXPECT_TRUE(loc.Active());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loc.CurrentLanguage(), nullptr);
    EXPECT_EQ(loc.HelpFile, "keep.chm");
    EXPECT_EQ(loc.Strings("Common").GetText(600, "Collection Organizer"), "Collection Organizer");
}

// ---- choosing the file

TEST(LanguageChoice, StoredNameDefaultAndFallback) {
    TScratchFolder dir;
    dir.Write("Language/Russian.ini", "[Language]\nLanguage=Русский\n[Messages]\n0=ru\n");
    dir.Write("Language/English.ini", "[Language]\nLanguage=English\n[Messages]\n0=en\n");
    auto exists = TXLanguage::DefaultEnvironment().FileExists;
    const std::string lang = tgpath::Join(dir.Folder(), "Language");

    EXPECT_EQ(ChooseLanguageFile(dir.Folder(), std::nullopt, exists), tgpath::Join(lang, "Russian.ini"));
    EXPECT_EQ(ChooseLanguageFile(dir.Folder(), "English.ini", exists), tgpath::Join(lang, "English.ini"));
    EXPECT_EQ(ChooseLanguageFile(dir.Folder(), "Gone.ini", exists), tgpath::Join(lang, "Russian.ini"));
    EXPECT_EQ(ChooseLanguageFile(dir.Folder(), "", exists), tgpath::Join(lang, "Russian.ini"));
    // Names from the registry that would lead out of the Language folder are not taken, even where
    // a file is there.
    dir.Write("Outside.ini", "[Language]\nLanguage=Outside\n[Messages]\n0=out\n");
    dir.Write("Language/Sub/Inner.ini", "[Language]\nLanguage=Inner\n[Messages]\n0=in\n");
    for (const std::string& name :
         {std::string("../Outside.ini"), std::string("..\\Outside.ini"), dir.File("Outside.ini"),
          std::string("Sub/Inner.ini"), std::string("Sub\\Inner.ini"), std::string(".."),
          std::string("English.ini.")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ChooseLanguageFile(dir.Folder(), name, exists), tgpath::Join(lang, "Russian.ini"));
    }

    TLanguage language;
    TXLanguage x(dir.Folder());
    std::string name;
    ASSERT_TRUE(LoadLanguageFile(ChooseLanguageFile(dir.Folder(), "English.ini", exists), language, x, name));
    EXPECT_EQ(language.GetMessage(0), "en");
    EXPECT_EQ(name, "English");
    EXPECT_TRUE(x.HasProfile());

    // A missing file: messages empty, no component texts.
    std::string none = tgpath::Join(lang, "None.ini");
    TLanguage empty;
    EXPECT_FALSE(LoadLanguageFile(none, empty, x, name));
    EXPECT_EQ(empty.GetMessage(0), "");
    EXPECT_FALSE(x.HasProfile());
    EXPECT_EQ(name, "");
}

TEST(LanguageChoice, RegistryChoiceAndStartUp) {
    TScratchFolder dir;
    dir.Write("Language/Russian.ini",
              "[Language]\nLanguage=Ru\nLangId=1049\n[Messages]\n0=ru\n[Common]\n600=Org\n");
    dir.Write("Language/English.ini", "[Language]\nLanguage=English\nLangId=1033\n[Messages]\n0=en\n");
    auto exists = TXLanguage::DefaultEnvironment().FileExists;
    TMemoryRegistry reg;
    EXPECT_EQ(ReadLanguageFileName(reg), std::nullopt);
    reg.WriteInteger(kPluginRegistryKey, kLanguageFileNameValue, 5); // wrong type: as missing
    EXPECT_EQ(ReadLanguageFileName(reg), std::nullopt);
    ASSERT_TRUE(
        WriteLanguageFileName(reg, tgpath::Join(tgpath::Join(dir.Folder(), "Language"), "English.ini")));
    EXPECT_EQ(ReadLanguageFileName(reg), "English.ini");

    std::string path = InitializeLanguage(dir.Folder(), reg, exists);
    EXPECT_EQ(tgpath::ExtractFileName(path), "English.ini");
    EXPECT_EQ(Language().GetMessage(0), "en");
    EXPECT_EQ(LanguageName(), "English");
    ASSERT_NE(Localizer(), nullptr);
    // The form localizer keeps language 1049 whatever the chosen file.
    EXPECT_EQ(Localizer()->CurrentLangId, 1049);
    EXPECT_EQ(Localizer()->Strings("Common").GetText(600, ""), "Org");
    DestroyLocalizer();
    EXPECT_EQ(Localizer(), nullptr);
}
