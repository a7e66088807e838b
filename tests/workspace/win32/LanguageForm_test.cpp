// The language dialog as a window: the files it lists and selects, the language it names, OK
// taking the file and Cancel leaving everything as it was.
#include "workspace/win32/LanguageForm.h"

#include <gtest/gtest.h>

#include "ShownTexts.h"
#include "WindowDriver.h"
#include "WorkspaceFixtures.h"
#include "localization/LanguageChoice.h"

namespace {

struct TLanguageFormTest : testing::Test {
    TProgramFolder folder;
    TMemoryRegistry registry;

    void SetUp() override {
        // The dialog's texts come from the interface's language, here the shipped English file.
        ASSERT_TRUE(Language().LoadFromFile(std::string(TINTGATE_LANGUAGE_DIR) + "/English.ini"));
        folder.Write("Language/Russian.ini", LanguageFileText("ru", 1049));
        folder.Write("Language/english.ini",
                     "[Language]\r\nLanguage=English\r\n[Messages]\r\n0=en 0\r\n1=en 1\r\n");
        folder.Write("Language/Deutsch.ini",
                     "[Language]\r\nLanguage=Deutsch\r\n[Messages]\r\n0=de 0\r\n1=de 1\r\n");
        folder.Write("Language/notes.txt", "not a language file");
        // A hidden file is not offered.
        const std::string hidden = folder.Write("Language/Hidden.ini", "[Language]\r\nLanguage=Hidden\r\n");
        SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    static std::vector<std::string> Entries(TLanguageForm& form) {
        std::vector<std::string> out;
        HWND list = form.Control(TLanguageFormId::cbLanguageFiles);
        for (int i = 0; i < ComboCount(list); ++i)
            out.push_back(ComboText(list, i));
        return out;
    }
};

} // namespace

TEST_F(TLanguageFormTest, ListsTheFilesSelectsTheDefaultAndOkTakesTheChosenOne) {
    TLanguageForm form(nullptr, folder.Path(), registry, nullptr);
    EXPECT_EQ(NameOf(form.Handle()), kLanguageFormName);
    EXPECT_EQ(TextOf(form.Handle()), "Language");
    EXPECT_EQ(Entries(form), (std::vector<std::string>{"Deutsch.ini", "english.ini", "Russian.ini"}));
    HWND list = form.Control(TLanguageFormId::cbLanguageFiles);
    // Nothing stored: the Russian file.
    EXPECT_EQ(ComboSelection(list), 2);
    EXPECT_EQ(TextOf(form.Control(TLanguageFormId::lbLanguage)), "Language: ru");
    EXPECT_FALSE(IsWindowEnabled(form.Control(TLanguageFormId::btHelp))); // no help file
    std::string label;
    TScript script([&] {
        // The user picks the German file, and the label follows; then OK.
        SendMessageA(list, CB_SETCURSEL, 0, 0);
        SendMessageA(form.Handle(), WM_COMMAND,
                     MAKEWPARAM(form.Component(TLanguageFormId::cbLanguageFiles).CommandId(), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        label = TextOf(form.Control(TLanguageFormId::lbLanguage));
        SendMessageA(form.Control(TLanguageFormId::btOK), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
    EXPECT_EQ(label, "Language: Deutsch");
    std::string stored;
    ASSERT_TRUE(registry.ReadString(kPluginRegistryKey, kLanguageFileNameValue, stored));
    EXPECT_EQ(stored, "Deutsch.ini");
    EXPECT_EQ(Language().GetSectionMessage("Messages", 1), "de 1");
    EXPECT_EQ(LanguageName(), "Deutsch");
}

TEST_F(TLanguageFormTest, AChoiceDifferingInCaseSelectsNothingAndCancelKeepsIt) {
    registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue, "English.ini");
    int helpTopic = 0;
    TLanguageForm form(nullptr, folder.Path(), registry, [&](int topic) { helpTopic = topic; });
    EXPECT_EQ(ComboSelection(form.Control(TLanguageFormId::cbLanguageFiles)), -1);
    EXPECT_EQ(TextOf(form.Control(TLanguageFormId::lbLanguage)), "Language: ");
    TScript script([&] {
        SendMessageA(form.Control(TLanguageFormId::btHelp), BM_CLICK, 0, 0);
        SendMessageA(form.Control(TLanguageFormId::btCancel), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Cancel);
    EXPECT_EQ(helpTopic, kLanguageHelpTopic);
    std::string stored;
    ASSERT_TRUE(registry.ReadString(kPluginRegistryKey, kLanguageFileNameValue, stored));
    EXPECT_EQ(stored, "English.ini");
}

TEST(TLanguageFormEdges, AnEmptyFolderOffersNothingAndOkChangesNothing) {
    TProgramFolder folder; // its Language folder holds no file
    folder.Write("Language/readme.txt", "no language here");
    TMemoryRegistry registry;
    TProgramFolder other;
    other.Write("Language/Russian.ini", LanguageFileText("kept", 1049));
    std::string name;
    ASSERT_TRUE(
        LoadLanguageFile(other.File("Language/Russian.ini"), Language(), XLanguage(other.Path()), name));
    TLanguageForm form(nullptr, folder.Path(), registry, nullptr);
    EXPECT_EQ(ComboCount(form.Control(TLanguageFormId::cbLanguageFiles)), 0);
    EXPECT_EQ(TextOf(form.Control(TLanguageFormId::lbLanguage)), "Language: ");
    TScript script([&] {
        SendMessageA(form.Control(TLanguageFormId::btOK), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
    std::string stored;
    EXPECT_FALSE(registry.ReadString(kPluginRegistryKey, kLanguageFileNameValue, stored));
    EXPECT_EQ(Language().GetSectionMessage("Messages", 3), "kept 3");
}

TEST(TLanguageFormEdges, AFileWithoutANameShowsTheLabelAlone) {
    TProgramFolder folder;
    folder.Write("Language/Plain.ini", "[Messages]\r\n0=plain 0\r\n1=plain 1\r\n");
    TMemoryRegistry registry;
    registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue, "Plain.ini");
    TLanguageForm form(nullptr, folder.Path(), registry, nullptr);
    EXPECT_EQ(ComboSelection(form.Control(TLanguageFormId::cbLanguageFiles)), 0);
    EXPECT_EQ(TextOf(form.Control(TLanguageFormId::lbLanguage)), "Language: ");
    TScript script([&] {
        SendMessageA(form.Control(TLanguageFormId::btOK), BM_CLICK, 0, 0);
        return true;
    });
    EXPECT_EQ(form.ShowModal(), TModalResult::Ok);
    EXPECT_EQ(Language().GetSectionMessage("Messages", 1), "plain 1");
    EXPECT_EQ(LanguageName(), "");
}

TEST(TLanguageFormEdges, AnotherLanguagesNameShowsInThatLanguagesCodePage) {
    TProgramFolder folder;
    folder.Write("Language/English.ini",
                 "[Language]\r\nLanguage=English\r\nLangId=1033\r\n[Messages]\r\n0=en\r\n");
    folder.Write(
        "Language/Russian.ini",
        "[Language]\r\nLanguage=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\nLangId=1049\r\n[Messages]\r\n0=ru\r\n");
    TMemoryRegistry registry;
    registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue, "Russian.ini");
    std::string name;
    ASSERT_TRUE(
        LoadLanguageFile(folder.File("Language/English.ini"), Language(), XLanguage(folder.Path()), name));
    TLanguageForm form(nullptr, folder.Path(), registry, nullptr);
    EXPECT_EQ(ShownText(form.Control(TLanguageFormId::lbLanguage)), L"Language: Русский");
}
