// colorcli.exe started the way Windows starts a program (a UTF-16 command line), on folders and
// files whose names the system's code page cannot hold: Cyrillic in a Western locale, accented
// letters in a Russian one, and Japanese in both. CTest runs this in both locales.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "ScratchFolder.h"

namespace {

std::wstring Wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string Utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The build gives a Unix path; Wine shows the root as drive Z:.
std::wstring ProgramPath() {
    std::wstring p = Wide(COLORCLI_PATH);
    if (!p.empty() && p[0] == L'/') p = L"Z:" + p;
    for (wchar_t& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadAll(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0)
        bytes.append(buf, got);
    CloseHandle(f);
    return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr));
    CloseHandle(f);
}

struct TRun {
    DWORD code = 0xFFFFFFFF;
    std::string out, err;
};

// Runs colorcli.exe with `args`, its output and errors into files of the folder.
TRun RunColorcli(const std::wstring& folder, const std::vector<std::wstring>& args) {
    std::wstring line = L"\"" + ProgramPath() + L"\"";
    for (const std::wstring& a : args)
        line += L" \"" + a + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::wstring outPath = folder + L"\\stdout.txt", errPath = folder + L"\\stderr.txt";
    HANDLE out =
        CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err =
        CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    TRun r;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &r.code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    return r;
}

// A scratch folder as the other tests make it; its contents are removed through the wide calls.
class TWideScratch {
  public:
    const std::wstring& Path() const { return path_; }

  private:
    TScratchFolder folder_;
    std::wstring path_ = std::filesystem::absolute(folder_.Path("x")).parent_path().wstring();
};

TCliImage Picture() {
    TCliImage img;
    img.Allocate(24, 16, false);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            uint8_t* p = img.Row(y) + 3 * x;
            p[0] = uint8_t(40 + x * 7), p[1] = uint8_t(30 + y * 9), p[2] = uint8_t(200 - x * 3);
        }
    return img;
}

} // namespace

TEST(ColorcliPaths, TheLocaleIsTheOneAsked) {
    const char* expected = std::getenv("TINTGATE_EXPECTED_ACP");
    ASSERT_NE(expected, nullptr) << "run through CTest, which sets the locale";
    EXPECT_EQ(GetACP(), UINT(std::atoi(expected)));
}

TEST(ColorcliPaths, FoldersAndFilesOutsideTheCodePage) {
    const std::wstring folders[] = {L"Папка с фото", L"Été à Noël", L"写真"};
    const std::vector<uint8_t> png = EncodePng(Picture());
    for (const std::wstring& name : folders) {
        SCOPED_TRACE(Utf8(name));
        TWideScratch scratch;
        const std::wstring dir = scratch.Path() + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr)) << Utf8(dir) << ": error " << GetLastError();
        const std::wstring in = dir + L"\\снимок é.png";
        WriteAll(in, png);

        const std::wstring jpg = dir + L"\\итог ü.jpg", exp = dir + L"\\опыт ç.exp",
                           lut = dir + L"\\таблица.json";
        TRun r = RunColorcli(scratch.Path(),
                             {L"solve", in, L"--auto", L"--out", jpg, L"--exp-out", exp, L"--lut", lut});
        ASSERT_EQ(r.code, 0u) << r.err;
        for (const std::wstring& made : {jpg, exp, lut})
            EXPECT_TRUE(Exists(made)) << Utf8(made);
        TCliImage decoded;
        const std::string jpegBytes = ReadAll(jpg);
        DecodeImage(std::span(reinterpret_cast<const uint8_t*>(jpegBytes.data()), jpegBytes.size()), decoded);
        EXPECT_EQ(decoded.width, 24);

        // A folder apply creates, then writes into.
        const std::wstring outDir = dir + L"\\outé вывод";
        r = RunColorcli(scratch.Path(), {L"apply", L"--exp", exp, in, L"--out-dir", outDir});
        ASSERT_EQ(r.code, 0u) << r.err;
        const std::wstring applied = outDir + L"\\снимок é.png";
        EXPECT_TRUE(Exists(applied));
        EXPECT_NE(r.out.find(Utf8(applied)), std::string::npos) << r.out;

        // Again into the same folder: the outputs there are not the input. Into the input's own
        // folder: refused, the input untouched.
        r = RunColorcli(scratch.Path(), {L"apply", L"--exp", exp, in, L"--out-dir", outDir});
        EXPECT_EQ(r.code, 0u) << r.err;
        r = RunColorcli(scratch.Path(), {L"apply", L"--exp", exp, in, L"--out-dir", dir});
        EXPECT_EQ(r.code, 1u);
        EXPECT_NE(r.err.find("is the input image itself"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(in), std::string(png.begin(), png.end()));

        const std::wstring cube = dir + L"\\куб.cube";
        r = RunColorcli(scratch.Path(), {L"export-cube", L"--exp", exp, cube});
        EXPECT_EQ(r.code, 0u) << r.err;
        EXPECT_EQ(ReadAll(cube).rfind("TITLE", 0), 0u);

        // A file that is not there is named as given.
        const std::wstring missing = dir + L"\\нет ñ.png";
        r = RunColorcli(scratch.Path(), {L"solve", missing, L"--auto", L"--out", dir + L"\\x.png"});
        EXPECT_EQ(r.code, 1u);
        EXPECT_NE(r.err.find(Utf8(missing)), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(dir + L"\\x.png"));
    }
}
