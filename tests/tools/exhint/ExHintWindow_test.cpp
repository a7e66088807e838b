// ExHint.exe as the workspace starts it: "<short program path> <hand-over file>", a window with the
// caption, the picture and its label, the texts in the user's language and a button that ends it with 0; bad
// files give an error box and exit code 1.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BadImageFiles.h"
#include "ScratchFolder.h"
#include "platform/win32/DesktopDriver.h"

namespace {

std::string Strings(std::initializer_list<std::string> texts) {
    std::string out;
    for (const std::string& t : texts) {
        const auto n = uint32_t(t.size());
        for (int i = 0; i < 4; ++i)
            out += char(uint8_t(n >> (8 * i)));
        out += t;
    }
    return out;
}

// A 24-bit BMP, `w` x `h`: red on the left half, blue on the right.
std::string TwoColourBmp(int w, int h) {
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u, size = stride * uint32_t(h);
    std::string b;
    auto u16 = [&](uint32_t v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    b += "BM";
    u32(54 + size), u32(0), u32(54);
    u32(40), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(24), u32(0), u32(size), u32(2835), u32(2835),
        u32(0), u32(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            b += x < w / 2 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
        b.append(stride - uint32_t(w) * 3, '\0');
    }
    return b;
}

// A valid RGB TIFF of `w` x `h` black pixels in a few hundred kilobytes: one PackBits row that every
// strip of one row points at.
std::string BlackTiff(uint32_t w, uint32_t h) {
    std::string row;
    for (uint32_t left = w * 3; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, 128);
        row += char(int8_t(1 - int(n))), row += '\0';
        left -= n;
    }
    std::string b = "II*";
    b += '\0';
    auto u16 = [&](uint32_t v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t entries = 10, ifd = 8, bps = ifd + 2 + entries * 12 + 4, offsets = bps + 6,
                   counts = offsets + 4 * h, data = counts + 4 * h;
    u32(ifd);
    u16(entries);
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        u16(tag), u16(type), u32(count), u32(value);
    };
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    entry(258, 3, 3, bps);
    entry(259, 3, 1, 32773); // PackBits
    entry(262, 3, 1, 2);
    entry(273, 4, h, offsets);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, 1);
    entry(279, 4, h, counts);
    entry(284, 3, 1, 1);
    u32(0);
    u16(8), u16(8), u16(8);
    for (uint32_t i = 0; i < h; ++i)
        u32(data);
    for (uint32_t i = 0; i < h; ++i)
        u32(uint32_t(row.size()));
    return b + row;
}

std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::wstring TextOf(HWND h) {
    std::wstring s(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
    s.resize(size_t(GetWindowTextW(h, s.data(), int(s.size()))));
    return s;
}

struct TFind {
    DWORD pid;
    const wchar_t* cls;
    HWND found = nullptr;
};
BOOL CALLBACK Visit(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<TFind*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (pid != f->pid || !IsWindowVisible(h) || std::wstring(cls) != f->cls) return TRUE;
    f->found = h;
    return FALSE;
}
HWND TopWindowOf(DWORD pid, const wchar_t* cls, DWORD ms = 20000) {
    TFind f{pid, cls};
    WaitFor(
        [&] {
            EnumWindows(Visit, reinterpret_cast<LPARAM>(&f));
            return f.found != nullptr;
        },
        ms);
    return f.found;
}

// Run as the hint's owner (a copy of this program, started by the test below): starts the hint
// program on the file named, writes its process number to the second file and waits to be ended.
const bool kOwnerRun = [] {
    wchar_t hint[MAX_PATH] = {}, report[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"TINTGATE_HINT_OWNER_FILE", hint, MAX_PATH) ||
        !GetEnvironmentVariableW(L"TINTGATE_HINT_OWNER_REPORT", report, MAX_PATH))
        return false;
    std::wstring line = Wide(TINTGATE_EXHINT_EXE) + L" " + hint;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &child))
        ExitProcess(2);
    std::ofstream(std::filesystem::path(report)) << child.dwProcessId;
    Sleep(INFINITE);
    return true;
}();

struct TExHintTest : testing::Test {
    TScratchFolder folder;
    PROCESS_INFORMATION pi{};

    // As the workspace starts it: the program's short path, a blank, the file, no quotes.
    bool Start(const std::wstring& argument) {
        wchar_t shortPath[MAX_PATH] = {};
        const std::wstring exe = Wide(TINTGATE_EXHINT_EXE);
        if (!GetShortPathNameW(exe.c_str(), shortPath, MAX_PATH)) return false;
        std::wstring line = std::wstring(shortPath) + (argument.empty() ? L"" : L" " + argument);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        const std::wstring temp = Wide(folder.Folder());
        return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, temp.c_str(), &si,
                              &pi);
    }
    DWORD WaitExit(DWORD ms = 20000) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
    void TearDown() override {
        if (!pi.hProcess) return;
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

// English and Russian (Windows-1251 bytes, on a system whose code page may be 1252).
struct THintCase {
    const char* name;
    std::string caption, body, pictureLabel;   // the file's bytes
    std::string wideCaption, widePictureLabel; // what the window shows, in UTF-8
    std::string wideFirstLine;
};
const THintCase kCases[] = {
    {"English", "This example needs its own image",
     "The example was recorded on the image rb.bmp.\nRun it again.", "Example image",
     "This example needs its own image", "Example image", "The example was recorded on the image rb.bmp."},
    {"Russian",
     "\xC4\xEB\xFF \xFD\xF2\xEE\xE3\xEE \xEF\xF0\xE8\xEC\xE5\xF0\xE0 \xED\xF3\xE6\xED\xEE \xF1\xE2\xEE\xB8 "
     "\xE8\xE7\xEE\xE1\xF0\xE0\xE6\xE5\xED\xE8\xE5",
     "\xCF\xF0\xE8\xEC\xE5\xF0 \xE7\xE0\xEF\xE8\xF1\xE0\xED \xED\xE0 rb.bmp.\n\xD1\xED\xEE\xE2\xE0.",
     "\xC8\xE7\xEE\xE1\xF0\xE0\xE6\xE5\xED\xE8\xE5 \xEF\xF0\xE8\xEC\xE5\xF0\xE0",
     "Для этого примера нужно своё изображение", "Изображение примера", "Пример записан на rb.bmp."},
};

TEST_F(TExHintTest, ShowsTheTextsAndThePictureAndTheButtonEndsItWithZero) {
    for (const THintCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string picture = folder.Write("rb.bmp", TwoColourBmp(200, 100));
        const std::string hint = folder.Write(std::string("~qz") + c.name + ".tmp",
                                              Strings({c.caption, c.body, c.pictureLabel, picture}));
        ASSERT_TRUE(Start(Wide(hint)));
        HWND form = TopWindowOf(pi.dwProcessId, L"TExHintForm");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(TextOf(form), Wide(c.wideCaption));
        EXPECT_EQ(TextOf(FindNamed(form, "lbCaption")), Wide(c.wideCaption));
        const std::wstring text = TextOf(FindNamed(form, "lbText"));
        EXPECT_EQ(text.substr(0, text.find(L"\r\n")), Wide(c.wideFirstLine));
        EXPECT_NE(text.find(L"\r\n"), std::wstring::npos) << "the line feeds break the lines";
        EXPECT_EQ(TextOf(FindNamed(form, "lbPicture")), Wide(c.widePictureLabel));
        HWND button = FindNamed(form, "btClose");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(TextOf(button), L"OK");

        // The picture at its size (it fits), in a one-pixel frame: red left, blue right on screen.
        HWND image = FindNamed(form, "imgPicture");
        ASSERT_NE(image, nullptr);
        RECT r{};
        GetClientRect(image, &r);
        EXPECT_EQ(r.right, 202);
        EXPECT_EQ(r.bottom, 102);
        SetForegroundWindow(form);
        Settle(form);
        POINT origin{0, 0};
        ClientToScreen(image, &origin);
        const RECT screen{origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
        TScreenShot shot;
        ASSERT_TRUE(CaptureScreen(screen, shot));
        const uint8_t* left = shot.At(50, 50);
        const uint8_t* right = shot.At(150, 50);
        EXPECT_TRUE(left[2] > 200 && left[1] < 50 && left[0] < 50) << int(left[2]) << "," << int(left[1]);
        EXPECT_TRUE(right[0] > 200 && right[1] < 50 && right[2] < 50)
            << int(right[0]) << "," << int(right[1]);

        PostMessageW(button, BM_CLICK, 0, 0);
        EXPECT_EQ(WaitExit(), 0u);
        // A file outside the temporary folder is not a hand-over file: it stays.
        EXPECT_TRUE(std::filesystem::exists(hint));
        TearDown();
        pi = {};
    }
}

TEST_F(TExHintTest, LargePictureShrinksAndMissingPictureLeavesTheText) {
    const std::string big = folder.Write("big.bmp", TwoColourBmp(1040, 200));
    ASSERT_TRUE(Start(Wide(folder.Write("~qzbig.tmp", Strings({"Hint", "Text", "Picture", big})))));
    HWND form = TopWindowOf(pi.dwProcessId, L"TExHintForm");
    ASSERT_NE(form, nullptr);
    RECT r{};
    GetClientRect(FindNamed(form, "imgPicture"), &r);
    EXPECT_EQ(r.right, 520 + 2);
    EXPECT_EQ(r.bottom, 100 + 2);
    // Escape closes it as the button does.
    PostMessageW(FindNamed(form, "btClose"), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(WaitExit(), 0u);
    TearDown();
    pi = {};

    ASSERT_TRUE(Start(
        Wide(folder.Write("~qznone.tmp", Strings({"Hint", "Text", "Picture", folder.File("no.bmp")})))));
    form = TopWindowOf(pi.dwProcessId, L"TExHintForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(FindNamed(form, "imgPicture"), nullptr);
    EXPECT_EQ(FindNamed(form, "lbPicture"), nullptr) << "no label without its picture";
    EXPECT_EQ(TextOf(FindNamed(form, "lbText")), L"Text");
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Pictures whose size wraps a 32-bit product, or is beyond what the window holds, are refused
// before any pixel memory is sized: the window says so and ends as usual.
TEST_F(TExHintTest, HugePicturesAreRefusedWithAMessageInTheWindow) {
    using namespace badimages;
    const std::vector<uint8_t> lzw = TiffDeclaringHugeSize(16384, 16384, 5), png = PngDeclaringHugeSize();
    const struct {
        std::string name, bytes;
        const wchar_t* says;
    } cases[] = {
        {"wraps.tif", BlackTiff(65535, 21846), L"65535 x 21846 pixels"}, // 32-bit size product: 65,534 bytes
        {"square.tif", BlackTiff(30000, 30000), L"30000 x 30000 pixels"},
        {"big.tif", BlackTiff(10000, 8000), L"10000 x 8000 pixels"}, // read by the decoder, not by the window
        // The bad-file table: small files that declare huge pictures.
        {"lzw.tif", std::string(lzw.begin(), lzw.end()), L"16384 x 16384 pixels in"},
        {"huge.png", std::string(png.begin(), png.end()), L"16384 x 16384 pixels in 69 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = folder.Write(c.name, c.bytes);
        ASSERT_TRUE(Start(Wide(folder.Write("~qzhuge.tmp", Strings({"Hint", "Text", "Picture", picture})))));
        HWND form = TopWindowOf(pi.dwProcessId, L"TExHintForm", 60000);
        ASSERT_NE(form, nullptr) << "exit code " << std::hex << WaitExit(0);
        EXPECT_EQ(FindNamed(form, "imgPicture"), nullptr);
        const std::wstring text = TextOf(FindNamed(form, "lbText"));
        EXPECT_EQ(text.rfind(L"Text", 0), 0u);
        EXPECT_NE(text.find(L"is not shown: the"), std::wstring::npos)
            << std::string(text.begin(), text.end());
        EXPECT_NE(text.find(L"too large"), std::wstring::npos);
        EXPECT_NE(text.find(c.says), std::wstring::npos);
        PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitExit(), 0u);
        TearDown();
        pi = {};
    }
}

TEST_F(TExHintTest, BadFilesGiveAnErrorBoxAndExitCodeOne) {
    const std::string good = Strings({"Caption", "Text", "Picture", "pic.bmp"});
    const struct {
        const char* name;
        std::string argument; // empty: no argument at all
        const wchar_t* says;
    } cases[] = {
        {"no argument", "", L"path of a hint file"},
        {"missing file", folder.File("absent.tmp"), L"cannot be opened"},
        {"empty file", folder.Write("empty.tmp", ""), L"ends before the length of the caption"},
        {"cut in the text", folder.Write("cut.tmp", good.substr(0, 4 + 7 + 4 + 2)), L"text is longer"},
        {"trailing bytes", folder.Write("long.tmp", good + "xy"), L"more than its four texts"},
        {"huge count", folder.Write("huge.tmp", std::string("\xFF\xFF\xFF\x7F", 4) + "abc"),
         L"caption is longer"},
        {"too large", folder.Write("big.tmp", std::string((1 << 20) + 1, 'x')), L"too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start(Wide(c.argument)));
        HWND box = TopWindowOf(pi.dwProcessId, L"#32770");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(TextOf(box), L"Chromira Plugin");
        const std::wstring message = TextOf(GetDlgItem(box, 0xFFFF));
        EXPECT_NE(message.find(c.says), std::wstring::npos) << std::string(message.begin(), message.end());
        EXPECT_EQ(TopWindowOf(pi.dwProcessId, L"TExHintForm", 0), nullptr);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(WaitExit(), 1u);
        TearDown();
        pi = {};
    }
}

} // namespace

// The hint belongs to the workspace's run: ended, the program that started it takes the hint along.
TEST_F(TExHintTest, EndsWithTheProgramThatStartedIt) {
    const std::string hint = folder.Write(
        "hint.bin", Strings({"This example needs its own image", "Run it again.", "Example image", ""}));
    const std::string report = folder.File("owner.txt");
    SetEnvironmentVariableW(L"TINTGATE_HINT_OWNER_FILE", Wide(hint).c_str());
    SetEnvironmentVariableW(L"TINTGATE_HINT_OWNER_REPORT", Wide(report).c_str());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = std::wstring(L"\"") + self + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION owner{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &owner);
    SetEnvironmentVariableW(L"TINTGATE_HINT_OWNER_FILE", nullptr);
    SetEnvironmentVariableW(L"TINTGATE_HINT_OWNER_REPORT", nullptr);
    ASSERT_TRUE(started);
    DWORD hintId = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::ifstream in(report);
            return static_cast<bool>(in >> hintId) && hintId != 0;
        },
        20000));
    HANDLE hintProcess = OpenProcess(SYNCHRONIZE, FALSE, hintId);
    ASSERT_NE(hintProcess, nullptr);
    EXPECT_NE(TopWindowOf(hintId, L"TExHintForm"), nullptr) << "no hint window";
    TerminateProcess(owner.hProcess, 3);
    WaitForSingleObject(owner.hProcess, 20000);
    CloseHandle(owner.hThread);
    CloseHandle(owner.hProcess);
    const bool ended = WaitForSingleObject(hintProcess, 20000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the hint goes on without its owner";
    if (!ended) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, hintId);
        if (h) TerminateProcess(h, 99), CloseHandle(h);
    }
    CloseHandle(hintProcess);
}
