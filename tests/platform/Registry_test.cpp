// The registry seam: the same expectations for the in-memory store and, on Windows, the real
// registry under HKEY_CURRENT_USER.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/Win32Registry.h"
#endif

namespace {

struct TStoreKind {
    const char* name;
    std::function<std::unique_ptr<TRegistryStore>()> make;
};

std::string TestKey() {
#ifdef _WIN32
    return "\\SOFTWARE\\Chromira Plugin Tests\\" + std::to_string(GetCurrentProcessId());
#else
    return "\\SOFTWARE\\Chromira Plugin Tests";
#endif
}

class RegistryContract : public ::testing::TestWithParam<TStoreKind> {
  protected:
    void SetUp() override { store_ = GetParam().make(); }
    void TearDown() override {
#ifdef _WIN32
        RegDeleteTreeA(HKEY_CURRENT_USER, TestKey().substr(1).c_str());
#endif
    }
    std::unique_ptr<TRegistryStore> store_;
};

} // namespace

TEST_P(RegistryContract, ValuesReadBackWithTheirTypes) {
    TRegistryStore& r = *store_;
    const std::string key = TestKey();
    ASSERT_TRUE(r.WriteString(key, "Text", "Russian.ini"));
    ASSERT_TRUE(r.WriteString(key, "Empty", ""));
    ASSERT_TRUE(r.WriteInteger(key, "Number", -44));
    const std::vector<uint8_t> blob = {0, 1, 2, 0, 255, 0};
    ASSERT_TRUE(r.WriteBinary(key, "Blob", blob));

    std::string text = "x";
    EXPECT_TRUE(r.ReadString(key, "Text", text));
    EXPECT_EQ(text, "Russian.ini");
    EXPECT_TRUE(r.ReadString(key, "Empty", text));
    EXPECT_EQ(text, "");
    int32_t number = 0;
    EXPECT_TRUE(r.ReadInteger(key, "Number", number));
    EXPECT_EQ(number, -44);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(r.ReadBinary(key, "Blob", 6, bytes));
    EXPECT_EQ(bytes, blob);
    // A value longer than the caller's limit is not read; a shorter one is read whole.
    EXPECT_FALSE(r.ReadBinary(key, "Blob", 5, bytes));
    EXPECT_TRUE(r.ReadBinary(key, "Blob", 1000, bytes));
    EXPECT_EQ(bytes, blob);

    // Names ignore case; the key may be written without its leading backslash.
    EXPECT_TRUE(r.ReadString(key.substr(1), "TEXT", text));
    EXPECT_EQ(text, "Russian.ini");

    // Overwriting replaces the value and its type.
    ASSERT_TRUE(r.WriteString(key, "Number", "44"));
    EXPECT_FALSE(r.ReadInteger(key, "Number", number));
    EXPECT_TRUE(r.ReadString(key, "Number", text));
    EXPECT_EQ(text, "44");
}

TEST_P(RegistryContract, MissingOrMistypedValuesAreNotRead) {
    TRegistryStore& r = *store_;
    const std::string key = TestKey();
    std::string text = "unchanged";
    int32_t number = 9;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(r.ReadString(key + "\\Absent", "Text", text));
    EXPECT_FALSE(r.ReadInteger(key, "Absent", number));
    EXPECT_FALSE(r.ReadBinary(key, "Absent", 100, bytes));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(number, 9);

    ASSERT_TRUE(r.WriteInteger(key, "Number", 1));
    ASSERT_TRUE(r.WriteString(key, "Text", "abc"));
    ASSERT_TRUE(r.WriteBinary(key, "Blob", std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(r.ReadString(key, "Number", text));
    EXPECT_FALSE(r.ReadBinary(key, "Text", 100, bytes));
    EXPECT_FALSE(r.ReadInteger(key, "Blob", number));
    EXPECT_EQ(number, 9);

    EXPECT_TRUE(r.DeleteValue(key, "Text"));
    EXPECT_FALSE(r.ReadString(key, "Text", text));
    EXPECT_FALSE(r.DeleteValue(key, "Text"));
}

// A file name is kept whole whatever the system's code page holds, and a string read of the same
// value (as older versions make) gets the system code page's bytes, the same as before for a name
// that page holds.
TEST_P(RegistryContract, PathValuesKeepEveryCharacterAndReadAsSystemText) {
    TRegistryStore& r = *store_;
    const std::string key = TestKey();
    struct TCase {
        std::filesystem::path path;
        std::string systemText; // the string read of it; empty: not held by this system's code page
    };
    std::vector<TCase> cases = {{std::filesystem::path("C:\\Colours\\mine.col"), "C:\\Colours\\mine.col"}};
#ifdef _WIN32
    const std::wstring cyrillic = L"C:\\\x417\x430\x43A\x430\x442.col";
    cases.push_back(
        {std::filesystem::path(cyrillic), GetACP() == 1251 ? "C:\\\xC7\xE0\xEA\xE0\xF2.col" : ""});
    if (GetACP() == 1252) cases.push_back({std::filesystem::path(L"C:\\Caf\xE9.col"), "C:\\Caf\xE9.col"});
#endif
    for (const TCase& c : cases) {
        ASSERT_TRUE(r.WritePath(key, "File", c.path));
        std::filesystem::path back;
        ASSERT_TRUE(r.ReadPath(key, "File", back));
        EXPECT_EQ(back.native(), c.path.native());
        std::string text;
        ASSERT_TRUE(r.ReadString(key, "File", text));
        if (!c.systemText.empty())
            EXPECT_EQ(text, c.systemText);
        else
            EXPECT_NE(text.find('?'), std::string::npos) << text;
        // A value an older version wrote as a string reads back as the same name.
        if (!c.systemText.empty()) {
            ASSERT_TRUE(r.WriteString(key, "Old", c.systemText));
            ASSERT_TRUE(r.ReadPath(key, "Old", back));
            EXPECT_EQ(back.native(), c.path.native());
        }
    }
    std::filesystem::path none;
    EXPECT_FALSE(r.ReadPath(key, "Missing", none));
    ASSERT_TRUE(r.WriteInteger(key, "Number", 3));
    EXPECT_FALSE(r.ReadPath(key, "Number", none));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, RegistryContract,
    ::testing::Values(TStoreKind{"Memory", [] { return std::make_unique<TMemoryRegistry>(); }}
#ifdef _WIN32
                      ,
                      TStoreKind{"Win32", [] { return std::make_unique<TWin32Registry>(); }}
#endif
                      ),
    [](const ::testing::TestParamInfo<TStoreKind>& info) { return std::string(info.param.name); });

#ifdef _WIN32
// What TWin32Registry writes is what the registry's own calls see, with the registry's types.
TEST(Win32Registry, WritesNativeValueTypes) {
    TWin32Registry r;
    const std::string key = TestKey();
    ASSERT_TRUE(r.WriteString(key, "Text", "abc"));
    ASSERT_TRUE(r.WriteInteger(key, "Number", 0x01020304));
    ASSERT_TRUE(r.WriteBinary(key, "Blob", std::vector<uint8_t>{9, 8, 7}));
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.substr(1).c_str(), 0, KEY_READ | KEY_SET_VALUE, &h),
              ERROR_SUCCESS);
    DWORD type = 0, size = 16;
    BYTE buf[16] = {};
    EXPECT_EQ(RegQueryValueExA(h, "Text", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "abc");
    size = 16;
    EXPECT_EQ(RegQueryValueExA(h, "Number", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(buf[0], 4);
    size = 16;
    EXPECT_EQ(RegQueryValueExA(h, "Blob", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(size, 3u);
    // A string stored without its terminator still reads as its text.
    const char raw[3] = {'x', 'y', 'z'};
    ASSERT_EQ(RegSetValueExA(h, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 3), ERROR_SUCCESS);
    RegCloseKey(h);
    std::string text;
    EXPECT_TRUE(r.ReadString(key, "Bare", text));
    EXPECT_EQ(text, "xyz");
    RegDeleteTreeA(HKEY_CURRENT_USER, key.substr(1).c_str());
}
#endif
