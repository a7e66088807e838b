// The built module as a file: its property list, version block, export and imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "TestSupport.h"
#include "bridge/PropertyList.h"

namespace {

void Code(std::vector<uint8_t>& b, const char (&s)[5]) {
    // Little-endian uint32 of the four-letter code: "8BIM" is stored as M, I, B, 8.
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(s[i]));
}
void U32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Property(std::vector<uint8_t>& b, const char (&key)[5], std::vector<uint8_t> data) {
    Code(b, "8BIM");
    Code(b, key);
    U32(b, 0);
    U32(b, uint32_t(data.size()));
    for (uint8_t c : data)
        b.push_back(c);
}
std::vector<uint8_t> Text(const std::string& s, size_t padded, bool lengthByte) {
    std::vector<uint8_t> d;
    if (lengthByte) d.push_back(uint8_t(s.size()));
    for (char c : s)
        d.push_back(uint8_t(c));
    while (d.size() < padded)
        d.push_back(0);
    return d;
}

std::vector<uint8_t> ExpectedPropertyList() {
    std::vector<uint8_t> b = {1, 0};
    U32(b, 0);
    U32(b, 8);
    Property(b, "kind", {'M', 'F', 'B', '8'});
    Property(b, "name", Text("Chromira.....", 16, true));
    Property(b, "catg", Text("Brenholt", 12, true));
    Property(b, "vers", {5, 0, 2, 0});
    Property(b, sizeof(void*) == 8 ? "8664" : "wx86", Text("ENTRYPOINT", 12, false));
    Property(b, "mode", {0x10, 0x10, 0, 0});
    Property(b, "enbl", Text("in (PSHOP_ImageMode,RGBMode,RGB48Mode)", 40, false));
    std::vector<uint8_t> fici;
    for (int i = 0; i < 7; ++i)
        for (uint8_t c : {1, 1, 6, 0})
            fici.push_back(c);
    Property(b, "fici", fici);
    return b;
}

struct TDataModule {
    HMODULE handle;
    TDataModule() : handle(LoadLibraryExW(ModuleFile().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~TDataModule() {
        if (handle) FreeLibrary(handle);
    }
};

} // namespace

TEST(ModuleResources, PropertyListIsByteExactUnderRussianLanguage) {
    TDataModule m;
    ASSERT_NE(m.handle, nullptr);
    HRSRC res = FindResourceExW(m.handle, L"PIPL", MAKEINTRESOURCEW(16000), 1049);
    ASSERT_NE(res, nullptr) << "no PIPL 16000 in language 1049";
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(m.handle, res)));
    std::vector<uint8_t> actual(bytes, bytes + SizeofResource(m.handle, res));
    EXPECT_EQ(actual, ExpectedPropertyList());

    // The host's reader sees the same.
    TPropertyList list = ParsePropertyList(actual);
    EXPECT_EQ(list.PascalString(pipl::kName), "Chromira.....");
    EXPECT_EQ(list.CString(pipl::kEntryNative), "ENTRYPOINT");
    EXPECT_EQ(list.Find(sizeof(void*) == 8 ? pipl::kEntry32 : pipl::kEntry64), nullptr);
}

TEST(ModuleResources, VersionBlockNamesVersionAndCompany) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(ModuleFile().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(ModuleFile().c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 1u);
    EXPECT_EQ(fixed->dwFileVersionLS, (1u << 16) | 5u);

    struct {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &len));
    wchar_t key[64];
    swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\CompanyName", translation->language,
             translation->codePage);
    wchar_t* company = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&company), &len));
    EXPECT_EQ(std::wstring(company), L"Brenholt");
}

TEST(ModuleResources, ExportsPlainEntryPointAndNeedsNoMinGWRuntime) {
    HMODULE m = LoadLibraryExW(ModuleFile().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(m, nullptr);
    auto* base = reinterpret_cast<const uint8_t*>(m);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);

    const auto& exportDir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(exportDir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exportDir.VirtualAddress);
    std::vector<std::string> names;
    auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    EXPECT_EQ(names, std::vector<std::string>{"ENTRYPOINT"});

    const auto& importDir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> dlls;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + importDir.VirtualAddress); d->Name;
         ++d) {
        std::string name = reinterpret_cast<const char*>(base + d->Name);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        dlls.push_back(name);
    }
    for (const auto& dll : dlls) {
        SCOPED_TRACE(dll);
        EXPECT_TRUE(dll == "kernel32.dll" || dll == "user32.dll" || dll == "advapi32.dll" ||
                    dll == "msvcrt.dll")
            << "imports a library an editor's machine may not have";
    }
    FreeLibrary(m);
}
