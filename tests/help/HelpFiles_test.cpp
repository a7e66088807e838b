// The compiled help files, read back with chmlib: every context number the workspace opens has its
// page in both files, every page and link is inside the file, and each language file names a help
// file of its own language.
#include <gtest/gtest.h>

#include <chm_lib.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "collections/ColorFormModel.h"
#include "collections/EditColListModel.h"
#include "examples/MasterFormTable.h"
#include "localization/Language.h"
#include "workspace/ExperienceForms.h"
#include "workspace/HelpTopics.h"
#include "workspace/LanguageForm.h"
#include "workspace/MainFormTable.h"
#include "workspace/Startup.h"

namespace {

class TChm {
  public:
    explicit TChm(const std::string& path) : h_(chm_open(path.c_str())) {}
    ~TChm() {
        if (h_) chm_close(h_);
    }
    TChm(const TChm&) = delete;
    TChm& operator=(const TChm&) = delete;
    bool Open() const { return h_ != nullptr; }
    bool Has(const std::string& object) {
        chmUnitInfo ui{};
        return chm_resolve_object(h_, object.c_str(), &ui) == CHM_RESOLVE_SUCCESS;
    }
    std::string Read(const std::string& object) {
        chmUnitInfo ui{};
        if (chm_resolve_object(h_, object.c_str(), &ui) != CHM_RESOLVE_SUCCESS) return {};
        std::string bytes(size_t(ui.length), '\0');
        const LONGINT64 got = chm_retrieve_object(h_, &ui, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                                  LONGINT64(ui.length));
        bytes.resize(got > 0 ? size_t(got) : 0);
        return bytes;
    }

  private:
    chmFile* h_;
};

uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

// Every value in `text` that follows `prefix` up to the next quote.
std::vector<std::string> Values(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
        at += prefix.size();
        const size_t end = text.find('"', at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
    }
    return out;
}

// The language id #SYSTEM records (code 4: the LCID first).
uint32_t SystemLcid(TChm& chm) {
    const std::string sys = chm.Read("/#SYSTEM");
    for (size_t at = 4; at + 4 <= sys.size();) {
        const unsigned code = uint8_t(sys[at]) | uint8_t(sys[at + 1]) << 8;
        const size_t len = uint8_t(sys[at + 2]) | uint8_t(sys[at + 3]) << 8;
        if (code == 4 && len >= 4 && at + 8 <= sys.size()) return U32(sys, at + 4);
        at += 4 + len;
    }
    return 0;
}

std::string Ini(const std::string& name, const std::string& key, const std::string& section = "Language") {
    std::ifstream in(std::string(TINTGATE_LANGUAGE_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::string line;
    bool inLanguage = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[')
            inLanguage = line == "[" + section + "]";
        else if (inLanguage && line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// The program's own numbers where it names them; the Help menu's others.
const int kContexts[] = {kColorFormHelpContext,
                         kEditColListHelpContext,
                         kLanguageHelpTopic,
                         kEditExperienceHelpTopic,
                         10,
                         kFirstStepHelpTopic,
                         70,
                         80,
                         90};

struct THelpLanguage {
    const char* languageFile;
    uint32_t lcid;
    const char* charset;
};
const THelpLanguage kLanguages[] = {{"English.ini", 0x409, "windows-1252"},
                                    {"Russian.ini", 0x419, "windows-1251"}};

TEST(HelpFiles, EachLanguageFileNamesAHelpFileOfItsLanguage) {
    std::set<std::string> files;
    for (const auto& l : kLanguages) {
        SCOPED_TRACE(l.languageFile);
        const std::string help = Ini(l.languageFile, "HelpFile");
        ASSERT_FALSE(help.empty());
        files.insert(help);
        TChm chm(std::string(TINTGATE_HELP_DIR) + "/" + help);
        ASSERT_TRUE(chm.Open()) << help;
        EXPECT_EQ(SystemLcid(chm), l.lcid);
        EXPECT_EQ(std::to_string(l.lcid), Ini(l.languageFile, "LangId"));
    }
    EXPECT_EQ(files.size(), std::size(kLanguages)) << "one help file per language";
    EXPECT_TRUE(files.count(kHelpFileName)) << "the default help file is one of them";
}

TEST(HelpFiles, EveryContextReachesItsPage) {
    std::set<std::string> pages;
    for (int context : kContexts) {
        ASSERT_NE(HelpTopicPage(context), nullptr) << context;
        pages.insert(HelpTopicPage(context));
    }
    EXPECT_EQ(pages.size(), std::size(kContexts)) << "each context has a page of its own";
    EXPECT_EQ(HelpTopicPage(0), nullptr);
    EXPECT_EQ(HelpTopicPage(21), nullptr);
    for (const auto& l : kLanguages) {
        SCOPED_TRACE(l.languageFile);
        TChm chm(std::string(TINTGATE_HELP_DIR) + "/" + Ini(l.languageFile, "HelpFile"));
        ASSERT_TRUE(chm.Open());
        for (int context : kContexts) {
            SCOPED_TRACE(context);
            const std::string page = chm.Read(std::string("/") + HelpTopicPage(context));
            EXPECT_NE(page.find("<h1>"), std::string::npos);
            EXPECT_NE(page.find(std::string("charset=") + l.charset), std::string::npos);
        }
        EXPECT_TRUE(chm.Has("/toc.hhc"));
        EXPECT_TRUE(chm.Has("/index.htm"));
    }
}

// The text between `open` and the next "<" of a page.
std::string Between(const std::string& html, const std::string& open) {
    const size_t at = html.find(open);
    if (at == std::string::npos) return {};
    const size_t from = at + open.size();
    return html.substr(from, html.find('<', from) - from);
}

TEST(HelpFiles, EachHelpEntryOpensThePageOfItsName) {
    // Each page of the Help menu's topics is titled as its entry reads.
    for (const auto& l : kLanguages) {
        SCOPED_TRACE(l.languageFile);
        TLanguage language;
        ASSERT_TRUE(language.LoadFromFile(std::string(TINTGATE_LANGUAGE_SOURCE_DIR) + "/" + l.languageFile));
        TChm chm(std::string(TINTGATE_HELP_DIR) + "/" + Ini(l.languageFile, "HelpFile"));
        ASSERT_TRUE(chm.Open());
        for (const auto& [entry, context] : kHelpMenuTopics) {
            const std::string caption = language.GetSectionMessage("Messages", MainRow(entry).captionMessage);
            ASSERT_FALSE(caption.empty()) << MainRow(entry).name;
            const std::string page = chm.Read(std::string("/") + HelpTopicPage(context));
            EXPECT_EQ(Between(page, "<title>"), caption) << MainRow(entry).name;
            EXPECT_EQ(Between(page, "<h1>"), caption) << MainRow(entry).name;
        }
    }
}

TEST(HelpFiles, ExamplesPageNamesTheMastersButtonsAsTheWindowShowsThem) {
    // The page and the language file are in the same code page, so the captions compare as bytes.
    for (const auto& l : kLanguages) {
        SCOPED_TRACE(l.languageFile);
        TChm chm(std::string(TINTGATE_HELP_DIR) + "/" + Ini(l.languageFile, "HelpFile"));
        ASSERT_TRUE(chm.Open());
        const std::string page = chm.Read("/examples.htm");
        ASSERT_FALSE(page.empty());
        for (const TComponentRow& row : MasterFormRows()) {
            if (std::string(row.name) == "btOpen") continue; // the page opens examples from the menu
            std::string caption = Ini(l.languageFile, std::to_string(row.tag), "Common");
            caption = caption.substr(0, caption.find('|'));
            ASSERT_FALSE(caption.empty()) << row.name;
            EXPECT_NE(page.find("<b>" + caption + "</b>"), std::string::npos) << row.name;
        }
    }
}

TEST(HelpFiles, HelpFileFollowsTheLanguageFile) {
    const std::set<std::string> present = {"C:\\P\\QZPEn.Chm", "C:\\P\\QZPRu.Chm"};
    auto exists = [&](const std::string& p) { return present.count(p) > 0; };
    const struct {
        const char* named;
        const char* expected;
    } cases[] = {
        {"QZPEn.Chm", "C:\\P\\QZPEn.Chm"},
        {"QZPRu.Chm", "C:\\P\\QZPRu.Chm"},
        {"", "C:\\P\\QZPRu.Chm"},              // a language file without one
        {"QZPDe.Chm", "C:\\P\\QZPRu.Chm"},     // named but not installed
        {"..\\QZPEn.Chm", "C:\\P\\QZPRu.Chm"}, // only files of the program folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseHelpFile("C:\\P", c.named, exists), c.expected) << c.named;
    EXPECT_EQ(LanguageHelpFile(std::string(TINTGATE_LANGUAGE_SOURCE_DIR) + "/English.ini"), "QZPEn.Chm");
    EXPECT_EQ(LanguageHelpFile(std::string(TINTGATE_LANGUAGE_SOURCE_DIR) + "/absent.ini"), "");
}

TEST(HelpFiles, EveryLinkOfEveryPageIsInTheFile) {
    for (const auto& l : kLanguages) {
        SCOPED_TRACE(l.languageFile);
        TChm chm(std::string(TINTGATE_HELP_DIR) + "/" + Ini(l.languageFile, "HelpFile"));
        ASSERT_TRUE(chm.Open());
        // The pages are those of the contents.
        const std::string toc = chm.Read("/toc.hhc");
        std::set<std::string> pages;
        for (const std::string& p : Values(toc, "name=\"Local\" value=\""))
            pages.insert(p);
        EXPECT_GE(pages.size(), 16u);
        for (const std::string& p : pages) {
            const std::string html = chm.Read("/" + p);
            ASSERT_FALSE(html.empty()) << p;
            for (const std::string& link : Values(html, "href=\""))
                EXPECT_TRUE(chm.Has("/" + link.substr(0, link.find('#')))) << p << " links to " << link;
        }
    }
}

} // namespace
