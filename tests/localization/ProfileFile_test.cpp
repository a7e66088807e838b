#include <gtest/gtest.h>

#include "ProfileCases.h"
#include "localization/ProfileFile.h"
#include "ScratchFolder.h"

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
