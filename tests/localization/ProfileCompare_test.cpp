// Our profile reader against the platform's GetPrivateProfileStringA on the same files.

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ProfileCases.h"
#include "ScratchFolder.h"
#include "localization/PathUtil.h"
#include "localization/ProfileFile.h"
#include "localization/win32/XLanguageWin32.h"

namespace {

constexpr DWORD kBufferSize = 1 << 17;

std::vector<std::string> SplitDoubleNul(const std::vector<char>& buf, DWORD n) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < n && buf[i] != '\0') {
        std::string s(&buf[i]);
        i += s.size() + 1;
        out.push_back(std::move(s));
    }
    return out;
}

std::string PlatformString(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& def) {
    std::vector<char> buf(kBufferSize, '\x7f');
    buf[0] = '\0';
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf.data(), kBufferSize,
                                       path.c_str());
    return std::string(buf.data(), n);
}

std::vector<std::string> PlatformKeys(const std::string& path, const std::string& section) {
    std::vector<char> buf(kBufferSize, '\0');
    DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", buf.data(), kBufferSize, path.c_str());
    return SplitDoubleNul(buf, n);
}

std::vector<std::string> PlatformSections(const std::string& path) {
    std::vector<char> buf(kBufferSize, '\0');
    DWORD n = GetPrivateProfileSectionNamesA(buf.data(), kBufferSize, path.c_str());
    return SplitDoubleNul(buf, n);
}

std::string Show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Padded(const std::string& s, const char* tail) {
    std::string out(1, ' ');
    out += s;
    out += tail;
    return out;
}

// Queries for a file: every section and key name the text could mean, with blanks and case changed.
void CompareEverything(const std::string& path, const std::string& text) {
    TProfileFile ours = TProfileFile::FromText(text);
    std::vector<std::string> sections = PlatformSections(path);
    EXPECT_EQ(ours.SectionNames(), sections);

    std::set<std::string> sectionQueries(sections.begin(), sections.end());
    std::set<std::string> keyQueries;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        line = line.substr(0, line.find('\0'));
        keyQueries.insert(line);
        keyQueries.insert(line.substr(0, line.find('=')));
        if (!line.empty() && line[0] == '[') sectionQueries.insert(line.substr(1, line.find(']') - 1));
    }
    for (std::string s : std::vector<std::string>(sectionQueries.begin(), sectionQueries.end())) {
        sectionQueries.insert(Padded(s, "\t"));
        for (char& c : s)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        sectionQueries.insert(s);
    }
    sectionQueries.insert("");
    for (std::string k : std::vector<std::string>(keyQueries.begin(), keyQueries.end())) {
        keyQueries.insert(Padded(k, " "));
        for (char& c : k)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        keyQueries.insert(k);
    }

    for (const std::string& s : sectionQueries) {
        EXPECT_EQ(ours.KeyNames(s), PlatformKeys(path, s)) << "keys of [" << Show(s) << "]";
        for (const std::string& k : keyQueries) {
            std::string theirs = PlatformString(path, s, k, kDef);
            std::string mine = ours.ReadString(s, k, kDef);
            EXPECT_EQ(mine, theirs) << "[" << Show(s) << "] " << Show(k) << ": ours " << Show(mine)
                                    << ", platform " << Show(theirs);
        }
    }
}

} // namespace

TEST(ProfileCompare, AwkwardFiles) {
    TScratchFolder dir;
    for (const TProfileCase& c : ProfileCases()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write(c.name + ".ini", c.text);
        for (const TProfileQuery& q : c.queries)
            EXPECT_EQ(PlatformString(path, q.section, q.key, kDef), q.expected)
                << "[" << Show(q.section) << "] " << Show(q.key);
        EXPECT_EQ(PlatformSections(path), c.sections);
        for (const auto& [section, keys] : c.keys)
            EXPECT_EQ(PlatformKeys(path, section), keys);
        CompareEverything(path, c.text);
    }
}

TEST(ProfileCompare, ShippedLanguageFiles) {
    for (const char* name : {"English.ini", "Russian.ini"}) {
        SCOPED_TRACE(name);
        std::string path = tgpath::Join(TINTGATE_LANGUAGE_SOURCE_DIR, name);
        auto ours = TProfileFile::FromFile(path);
        ASSERT_TRUE(ours.has_value());
        std::vector<std::string> sections = PlatformSections(path);
        ASSERT_EQ(ours->SectionNames(), sections);
        for (const std::string& s : sections) {
            std::vector<std::string> keys = PlatformKeys(path, s);
            ASSERT_EQ(ours->KeyNames(s), keys);
            for (const std::string& k : keys)
                EXPECT_EQ(ours->ReadString(s, k), PlatformString(path, s, k, "")) << k;
        }
    }
}

TEST(ProfileCompare, RandomFilesOfAwkwardPieces) {
    TScratchFolder dir;
    const std::vector<std::string> pieces = {"[",     "]",
                                             "=",     ";",
                                             " ",     "\t",
                                             "\r",    "\n",
                                             "\r\n",  "\"",
                                             "'",     "a",
                                             "A",     "b",
                                             "S",     "s",
                                             "\x1a",  "\xA0",
                                             "\xC0",  "\xE0",
                                             "\xFF",  std::string(1, '\0'),
                                             "[S]\n", "[s]\r\n",
                                             "k=v\n", "#",
                                             "[ s ]", "=\n",
                                             " ;"};
    std::mt19937 rng(20261224);
    for (int i = 0; i < 300; ++i) {
        std::string text;
        int n = static_cast<int>(rng() % 60);
        for (int j = 0; j < n; ++j)
            text += pieces[rng() % pieces.size()];
        std::string name = std::to_string(i);
        SCOPED_TRACE(name + ": " + Show(text));
        name.insert(0, 1, 'r');
        name += ".ini";
        std::string path = dir.Write(name, text);
        CompareEverything(path, text);
        if (HasFailure()) break;
    }
}

TEST(XLanguageWin32, OpensThroughTheSystem) {
    TScratchFolder dir;
    std::string path = dir.Write("Language/Long name file.ini", "[Common]\n7=Found|It\n");
    TXLanguage::TEnvironment env = Win32XLanguageEnvironment();
    EXPECT_TRUE(env.FileExists(path));
    EXPECT_FALSE(env.FileExists(dir.Folder()));
    EXPECT_FALSE(env.ReadResource("NoSuchResource.ini").has_value());

    // A path in 8.3 form is found through its long form.
    char shortPath[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(TProfileFile::SameText(env.LongPathName(shortPath), path));

    TXLanguage x(dir.Folder(), env);
    x.Open("Long name file.ini");
    TMemoryComponent c("c", 7);
    x.Translate(7, c, "Common");
    EXPECT_EQ(c.Property("Caption"), "Found");
    EXPECT_EQ(c.Property("Hint"), "It");
}
