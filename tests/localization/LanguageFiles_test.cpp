// The program's own language files: every message the program shows has a text, with the
// format arguments the program passes to it.

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "localization/GXLocalizer.h"
#include "localization/Language.h"
#include "localization/PathUtil.h"
#include "localization/WindowTexts.h"
#include "localization/XLanguage.h"

namespace {

const std::string kDir = TINTGATE_LANGUAGE_SOURCE_DIR;

// Message numbers the program uses, with the arguments it formats them with ("" = none).
struct TUsedMessage {
    int first, last; // a range of numbers used alike
    const char* args;
};
constexpr TUsedMessage kUsed[] = {
    {2, 4, ""},       // settings or experience not saved, no memory for Start, collection modified
    {9, 10, "%s"},    // collection load/save errors: the file
    {11, 16, ""},     // colour dialogs, first-point prefix
    {19, 19, ""},     // cancel question
    {20, 21, "%d"},   // step label, undo entry
    {22, 25, "%s"},   // example file errors: file name
    {26, 26, ""},     // example modified
    {28, 28, ""},     // demonstration over
    {29, 29, "%s%s"}, // built-in example missing: name, folder
    {30, 30, "%s"},   // file cannot be opened: path
    {31, 44, ""},     // stop question, first-run texts, dialog captions
    {47, 58, ""},     // Examples and Help menus
    {60, 76, ""},     // pane tools, regions, history, Start, options
    {78, 95, ""},     // region groups, levels, option panel, Modify
    {97, 104, ""},    // palette strip hints and menu, hint title
    {105, 105, "%s"}, // image hint: image name
    {106, 106, ""},   {107, 107, "%s"}, // image hint: image name
    {108, 135, ""},                     // image hint lines, experiences, collection buttons, zoom, translate
    {136, 136, "%s"},                   // a played step outside the workspace: its number
    {137, 137, "%s"},                   // experience damaged: the file
    {138, 144, ""},                     // language dialog, example language chooser
    {145, 145, "%s"},                   // collection not written, another name?: the file
    {146, 148, ""},                     // typed text the interface cannot store, default colour names
};

const std::map<int, std::string>& UsedMessages() {
    static const std::map<int, std::string> used = [] {
        std::map<int, std::string> m;
        for (const TUsedMessage& u : kUsed)
            for (int n = u.first; n <= u.last; ++n)
                m[n] = u.args;
        return m;
    }();
    return used;
}

constexpr int kMessageCount = 149;

std::string FormatArgs(const std::string& text) {
    // Every format specifier in order: '%', flags, width and precision, the conversion letter.
    std::string args;
    for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
        size_t j = i + 1;
        while (j < text.size() &&
               std::string_view("-+ #0123456789.:").find(text[j]) != std::string_view::npos)
            ++j;
        if (j < text.size() && text[j] != '%') args += text.substr(i, j - i + 1);
        i = j + 1;
    }
    return args;
}

struct TLanguageFile {
    std::string file;
    int langId;
    std::string name;
};

class LanguageFiles : public ::testing::TestWithParam<TLanguageFile> {};

} // namespace

TEST_P(LanguageFiles, EveryMessageHasTextWithItsArguments) {
    const std::string path = tgpath::Join(kDir, GetParam().file);
    TLanguage lang;
    ASSERT_TRUE(lang.LoadFromFile(path)) << path;
    lang.SelectSection("Messages");
    ASSERT_GE(lang.SectionIndex(), 0);
    EXPECT_EQ(lang.SectionValues(static_cast<size_t>(lang.SectionIndex())).size(), size_t(kMessageCount));
    for (int n = 0; n < kMessageCount; ++n) {
        SCOPED_TRACE("message " + std::to_string(n));
        const std::string text = lang.GetMessage(n);
        EXPECT_FALSE(text.empty());
        auto used = UsedMessages().find(n);
        EXPECT_EQ(FormatArgs(text), used == UsedMessages().end() ? "" : used->second) << text;
    }
    // The three region options share one text pair, shown with a single ampersand.
    EXPECT_NE(lang.GetMessage(82).find("&&"), std::string::npos);
}

TEST_P(LanguageFiles, LanguageSectionAndComponentTexts) {
    const std::string path = tgpath::Join(kDir, GetParam().file);
    auto file = TProfileFile::FromFile(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->ReadInteger("Language", "LangId", 0), GetParam().langId);
    EXPECT_EQ(TLanguage::ReadLanguageName(path), GetParam().name);
    EXPECT_FALSE(file->ReadString("Language", "HelpFile").empty());

    // Tag texts: caption and hint for the main window's four components, at least a caption for
    // the organizer's.
    TXLanguage x(kDir);
    x.Open(path);
    for (int tag : {1000, 1001, 1002, 1003}) {
        TMemoryComponent c("c", tag);
        x.Translate(tag, c, "Common");
        EXPECT_FALSE(c.Property("Caption").empty()) << tag;
        EXPECT_FALSE(c.Property("Hint").empty()) << tag;
    }
    for (int tag = 2000; tag <= 2021; ++tag) {
        TMemoryComponent c("c", tag);
        x.Translate(tag, c, "Common");
        EXPECT_FALSE(c.Property("Caption").empty()) << tag;
    }
    // Keys of the organizer read through the form localizer.
    for (int key : {5, 12, 15, 16, 24, 27, 28, 29, 71, 72, 600, 601, 602, 603, 604, 605, 606}) {
        EXPECT_TRUE(file->ValueExists("Common", std::to_string(key))) << key;
        EXPECT_FALSE(file->ReadString("Common", std::to_string(key)).empty()) << key;
        EXPECT_EQ(file->ReadString("Common", std::to_string(key)).find('|'), std::string::npos) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFiles,
                         ::testing::Values(TLanguageFile{"English.ini", 1033, "English"},
                                           // "Русский" in Windows-1251
                                           TLanguageFile{"Russian.ini", 1049,
                                                         "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"}),
                         [](const auto& info) { return tgpath::ChangeFileExt(info.param.file, ""); });

TEST(LanguageFiles, RussianIsWindows1251AndWinsInTheLocalizer) {
    auto ru = TProfileFile::FromFile(tgpath::Join(kDir, "Russian.ini"));
    auto en = TProfileFile::FromFile(tgpath::Join(kDir, "English.ini"));
    ASSERT_TRUE(ru && en);
    std::string msg = ru->ReadString("Messages", "35");
    EXPECT_EQ(msg, "\xCE\xF2\xEC\xE5\xED\xE0"); // "Отмена"

    TGXLocalizer loc(tgpath::ExtractFilePath(tgpath::ExcludeTrailingSeparator(kDir)));
    loc.SetLanguage(1049);
    EXPECT_EQ(loc.CurrentLangId, 1049);
    EXPECT_EQ(loc.Strings("Common").GetText(600, ""), ru->ReadString("Common", "600"));
    loc.SetLanguage(1033);
    EXPECT_EQ(loc.Strings("Common").GetText(600, ""), en->ReadString("Common", "600"));
}

TEST(WindowTexts, TaggedComponentsGetTheirTextsFromCommon) {
    for (const char* file : {"English.ini", "Russian.ini"}) {
        TXLanguage x(kDir);
        x.Open(tgpath::Join(kDir, file));
        TMemoryComponent organizer(CollectionOrganizerTags()[0].component, CollectionOrganizerTags()[0].tag);
        for (const TComponentTag& t : CollectionOrganizerTags().subspan(1))
            organizer.Add(std::make_unique<TMemoryComponent>(t.component, t.tag));
        x.TranslateTree(organizer, "Common");
        for (const TComponentTag& t : CollectionOrganizerTags())
            EXPECT_FALSE(organizer.Find(t.component)->Property("Caption").empty())
                << file << " " << t.component;
    }
}
