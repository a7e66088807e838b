#include <gtest/gtest.h>

#include "ProfileCases.h"
#include "ScratchFolder.h"
#include "localization/Language.h"
#include "localization/ProfileFile.h"

TEST(ProfileFile, AwkwardFilesReadAsTheProfileFunctionsDo) {
    for (const TProfileCase& c : ProfileCases()) {
        SCOPED_TRACE(c.name);
        TProfileFile f = TProfileFile::FromText(c.text);
        for (const TProfileQuery& q : c.queries)
            EXPECT_EQ(f.ReadString(q.section, q.key, kDef), q.expected) << "[" << q.section << "] " << q.key;
        EXPECT_EQ(f.SectionNames(), c.sections);
        for (const auto& [section, keys] : c.keys)
            EXPECT_EQ(f.KeyNames(section), keys) << "[" << section << "]";
    }
}

TEST(ProfileFile, DefaultsAndSectionValues) {
    TProfileFile f = TProfileFile::FromText("[S]\na=1\nb=\"q\"\na=2\nn\n");
    EXPECT_EQ(f.ReadString("S", "x", "d  "), "d");
    EXPECT_EQ(f.ReadString("S", "x", "'d'"), "d");
    EXPECT_EQ(f.ReadString("S", "x", "   "), " ");
    EXPECT_FALSE(f.ValueExists("S", "n"));
    EXPECT_TRUE(f.ValueExists("S", "b"));
    EXPECT_EQ(f.SectionValues("S"), (std::vector<std::string>{"a=1", "b=q", "a=1"}));
}

TEST(ProfileFile, ReadIntegerAcceptsDecimalAndHexOnly) {
    TProfileFile f =
        TProfileFile::FromText("[L]\nd=1049\nn=-5\nh=$419\nx=0x419\nbad=12a\nbig=99999999999\nsp= 7 \n");
    EXPECT_EQ(f.ReadInteger("L", "d", 0), 1049);
    EXPECT_EQ(f.ReadInteger("L", "n", 0), -5);
    EXPECT_EQ(f.ReadInteger("L", "h", 0), 0x419);
    EXPECT_EQ(f.ReadInteger("L", "x", 0), 0x419);
    EXPECT_EQ(f.ReadInteger("L", "bad", 3), 3);
    EXPECT_EQ(f.ReadInteger("L", "big", 3), 3);
    EXPECT_EQ(f.ReadInteger("L", "sp", 0), 7);
    EXPECT_EQ(f.ReadInteger("L", "missing", 9), 9);
}

TEST(ProfileFile, FilesAndUtf16) {
    TScratchFolder dir;
    EXPECT_FALSE(TProfileFile::FromFile(dir.Folder() + "/missing.ini").has_value());
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("[S]\r\nk=v\r\n"))
        utf16 += std::string{ch, '\0'};
    auto f = TProfileFile::FromFile(dir.Write("u.ini", utf16));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->ReadString("S", "k"), "v");
}

// Loading a file as the message table does reads every key of every section: the index slots it
// looks at must grow with the number of lines, not with its square (a 40,000-key file once took
// seconds). Names differ only in case or repeat, so that the first-wins rules are crossed too.
TEST(ProfileFile, LoadingLooksAtSlotsInProportionToTheLines) {
    constexpr int kLines = 20000;
    struct TShape {
        const char* name;
        std::string (*line)(int i); // line i of the file
        size_t sections;            // of the message table
        std::string firstValues;    // the first three values of the first section, joined
        std::string lastValue;      // the last value of the last section
    };
    const TShape shapes[] = {
        {"one big section",
         [](int i) {
             return (i == 0 ? "[Big]\n" : "") + std::to_string(i) + "=v" + std::to_string(i) + "\n";
         },
         1, "v0,v1,v2", "v19999"},
        {"a section per line",
         [](int i) { return "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n"; }, size_t(kLines),
         "0", "19999"},
        {"one name in every case",
         [](int i) { return std::string(i % 2 ? "[SAME]\n" : "[same]\n") + "k=" + std::to_string(i) + "\n"; },
         size_t(kLines), "0", "0"},
        {"keys repeating ignoring case",
         [](int i) {
             return (i == 0 ? "[K]\n" : "") + std::string(i % 3 ? "KEY" : "key") + std::to_string(i % 100) +
                    "=" + std::to_string(i) + "\n";
         },
         1, "0,1,2", "99"},
    };
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += shape.line(i);
        TProfileFile::ProbeCount() = 0;
        TLanguage lang;
        ASSERT_TRUE(lang.LoadFromText(text));
        const uint64_t probes = TProfileFile::ProbeCount();
        EXPECT_LT(probes, uint64_t(10) * kLines);

        ASSERT_EQ(lang.SectionCount(), shape.sections);
        const std::vector<std::string>& values = lang.SectionValues(0);
        std::string first;
        for (size_t i = 0; i < values.size() && i < 3; ++i)
            first += (i ? "," : "") + values[i];
        EXPECT_EQ(first, shape.firstValues);
        // Sections of one name read the first of them; a repeated key reads its first value.
        const std::vector<std::string>& last = lang.SectionValues(shape.sections - 1);
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last.back(), shape.lastValue);
    }
}
