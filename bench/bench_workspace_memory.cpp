// The workspace on a large image, as the filter module starts it: an exchange file of WxH pixels
// (default 25000x20000), the workspace program started on it, a white and a black point region
// drawn with the mouse, Start, OK. Reports the program's peak memory as a ratio to the bytes of the
// two images it must hold (initial and processed), and each phase's time as a multiple of one
// memcpy of one image measured in the same run. Needs a display (Xvfb under Wine).
// With --deep the host hands over a 16-bit document (mode 11, samples 0..32768): the two images are
// then the workspace's two 16-bit ones.
// Usage: bench_workspace_memory [--size WxH] [--deep] [--program FILE] [--tmp DIR]

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "WindowDriver.h"
#include "exchange/ExchangeFile.h"

using namespace bench;

namespace {

// Regions a user draws at 1:1 over the bright and the dark patch in the top-left corner.
constexpr RECT kWhitePatch{110, 15, 160, 50}, kBlackPatch{0, 85, 40, 125};
constexpr RECT kWhiteDrag{118, 22, 150, 40}, kBlackDrag{6, 92, 30, 114};

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Red, green, blue of pixel (x, y) of the image the host hands over.
void SourcePixel(int32_t w, int32_t h, int32_t x, int32_t y, uint8_t* p) {
    int v = 40 + int((int64_t(x) * 110) / w) + int((int64_t(y) * 50) / h) + ((x * 7 + y * 13) % 9) - 4;
    if (Inside(kWhitePatch, x, y)) v = 215 + (x + y) % 5;
    if (Inside(kBlackPatch, x, y)) v = 12 + (x + y) % 3;
    p[0] = uint8_t(std::clamp(v * 82 / 100, 0, 255));
    p[1] = uint8_t(std::clamp(v * 94 / 100, 0, 255));
    p[2] = uint8_t(std::clamp(v + 15, 0, 255));
}

// The host's side: "PSPF", the header and red-green-blue rows with a cool cast, written row by
// row so that this program never holds the image.
bool WriteExchange(const std::wstring& path, int32_t w, int32_t h, bool deep) {
    TExchangeHeader hd;
    hd.Mode = deep ? kExchangeModeRGB48 : kExchangeModeRGB;
    hd.Width = w;
    hd.Height = h;
    hd.RowBytes = w * 3 * (deep ? 2 : 1);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    uint8_t head[kExchangeRowsOffset];
    WriteExchangeHeader(head, hd);
    DWORD n = 0;
    bool ok = WriteFile(f, head, sizeof head, &n, nullptr) && n == sizeof head;
    std::vector<uint8_t> row(size_t(hd.RowBytes));
    for (int32_t y = 0; ok && y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t p[3];
            SourcePixel(w, h, x, y, p);
            for (int c = 0; c < 3; ++c) {
                if (!deep) {
                    row[size_t(x) * 3 + c] = p[c];
                    continue;
                }
                // The 8-bit level in the host's 16-bit scale, with steps in between.
                const uint16_t v = uint16_t(std::min(32768, p[c] * 128 + (x + c) % 128));
                row[size_t(x) * 6 + 2 * c] = uint8_t(v);
                row[size_t(x) * 6 + 2 * c + 1] = uint8_t(v >> 8);
            }
        }
        ok = WriteFile(f, row.data(), DWORD(row.size()), &n, nullptr) && n == row.size();
    }
    CloseHandle(f);
    return ok;
}

// The red-green-blue pixel (x, y) of the file as the workspace left it, as 8-bit levels.
bool ReadPixel(const std::wstring& path, int32_t w, int32_t x, int32_t y, uint8_t rgb[3], bool deep) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const LONGLONG stride = deep ? (LONGLONG(w) * 6 + 3) / 4 * 4 : LONGLONG(StrideFor(w));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(kExchangeRowsOffset) + LONGLONG(y) * stride + LONGLONG(x) * (deep ? 6 : 3);
    uint8_t bytes[6] = {};
    const DWORD want = deep ? 6 : 3;
    DWORD n = 0;
    const bool ok =
        SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && ReadFile(f, bytes, want, &n, nullptr) && n == want;
    CloseHandle(f);
    for (int c = 0; c < 3; ++c)
        rgb[c] = deep ? uint8_t(std::min(255, ((bytes[2 * c] | bytes[2 * c + 1] << 8) * 255 + 16384) / 32768))
                      : bytes[c];
    return ok;
}

BOOL CALLBACK VisitForm(HWND hwnd, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    auto* want = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
    if (pid == want->first && IsWindowVisible(hwnd) && NameOf(hwnd) == "MainForm") {
        want->second = hwnd;
        return FALSE;
    }
    return TRUE;
}

template <class F> bool WaitUntil(F done, double seconds, HANDLE process) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return false;
        if (std::chrono::steady_clock::now() > end) return false;
        Sleep(20);
    }
    return true;
}

void Drag(HWND box, const RECT& d) {
    MouseInClient(box, d.left, d.top);
    Sleep(60);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 7);
    Sleep(60);
    MouseInClient(box, (d.left + d.right) / 2, (d.top + d.bottom) / 2);
    Sleep(60);
    MouseInClient(box, d.right, d.bottom);
    Sleep(60);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 7);
    Sleep(150);
}

struct TPeak {
    std::atomic<uint64_t> workingSet{0}, commit{0};
    void Take(HANDLE process) {
        PROCESS_MEMORY_COUNTERS c{};
        c.cb = sizeof c;
        if (!GetProcessMemoryInfo(process, &c, sizeof c)) return;
        workingSet = std::max<uint64_t>({workingSet.load(), c.PeakWorkingSetSize, c.WorkingSetSize});
        commit = std::max<uint64_t>({commit.load(), c.PeakPagefileUsage, c.PagefileUsage});
    }
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_workspace_memory: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int32_t w = 25000, h = 20000;
    bool deep = false;
    // The build's paths are the host's; under Wine its root is drive Z:.
    auto hostPath = [](std::string p) { return std::filesystem::path(p.starts_with("/") ? "Z:" + p : p); };
    std::filesystem::path program = hostPath(TINTGATE_COLOR_EXE);
    std::filesystem::path tmp = std::filesystem::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 200 || h < 200)
                return Fail("--size WxH, 200 at least");
        } else if (a == "--deep") {
            deep = true;
        } else if (a == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else if (a == "--tmp" && i + 1 < argc) {
            tmp = argv[++i];
        } else {
            std::printf("usage: bench_workspace_memory [--size WxH] [--deep] [--program FILE] [--tmp DIR]\n");
            return 2;
        }
    }
    // A program folder of our own: the program beside its language files.
    const std::filesystem::path folder =
        tmp / ("tintgate memory bench " + std::to_string(GetCurrentProcessId()));
    std::error_code ec;
    std::filesystem::create_directories(folder / "Language", ec);
    const std::filesystem::path exe = folder / program.filename();
    std::filesystem::copy_file(program, exe, std::filesystem::copy_options::overwrite_existing, ec);
    for (const auto& e : std::filesystem::directory_iterator(hostPath(TINTGATE_LANGUAGE_DIR), ec))
        std::filesystem::copy_file(e.path(), folder / "Language" / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    if (!std::filesystem::exists(exe)) return Fail("cannot copy the program");

    // A 16-bit document's image is its samples; the panes' reductions come on top of them.
    const double imageBytes = deep ? double(w) * h * 6 : double(StrideFor(w)) * h;
    std::printf("image %dx%d%s: %.0f MB per image, %.0f MB for the two\n", w, h, deep ? " at 16 bits" : "",
                imageBytes / 1e6, 2 * imageBytes / 1e6);
    double memcpySeconds = 0;
    {
        // At most 256 MB copied, scaled to one image: a 32-bit run has no room for two images here.
        const size_t n = size_t(std::min(imageBytes, 256e6));
        std::vector<uint8_t> a(n, 1), b(n, 2);
        memcpySeconds = BestSeconds(
                            [&] {
                                std::memcpy(b.data(), a.data(), n);
                                Consume(b.data(), n);
                            },
                            3) *
                        (imageBytes / double(n));
    }
    const std::wstring exchange = (folder / "exchange.tmp").wstring();
    if (!WriteExchange(exchange, w, h, deep)) return Fail("cannot write the exchange file");

    // A new user (no settings yet) is asked about the introduction once the window shows.
    DWORD settingsSize = 0, size = sizeof settingsSize;
    const bool firstRun = RegGetValueA(HKEY_CURRENT_USER, "SOFTWARE\\Chromira Plugin", "ConfigSettingsSize",
                                       RRF_RT_REG_DWORD, nullptr, &settingsSize, &size) != ERROR_SUCCESS ||
                          settingsSize == 0;
    TBoxAnswerer boxes(IDNO);
    std::wstring cmd = L"\"" + exe.wstring() + L"\" \"" + exchange + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const auto t0 = std::chrono::steady_clock::now();
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.wstring().c_str(),
                        &si, &pi))
        return Fail("cannot start the program");
    TPeak peak;
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
        while (!stop) {
            peak.Take(pi.hProcess);
            Sleep(50);
        }
    });
    int status = 0;
    std::pair<DWORD, HWND> form{pi.dwProcessId, nullptr};
    auto shown = [&] {
        form.second = nullptr;
        EnumWindows(VisitForm, reinterpret_cast<LPARAM>(&form));
        HWND box = form.second ? FindNamed(form.second, "PaintBox1") : nullptr;
        return box && IsWindowVisible(box) && IsWindowEnabled(form.second) &&
               GetForegroundWindow() == form.second && !FindWindowA("#32770", "Chromira Plugin") &&
               (!firstRun || boxes.Count() > 0);
    };
    // Shown, Start pressed, Start done, program ended.
    std::chrono::steady_clock::time_point t1, s0, t2, t3;
    DWORD code = STILL_ACTIVE;
    if (!WaitUntil(shown, 600, pi.hProcess)) {
        GetExitCodeProcess(pi.hProcess, &code);
        std::fprintf(stderr, "exit code 0x%lX, boxes: %zu\n", static_cast<unsigned long>(code),
                     boxes.Count());
        for (const std::string& t : boxes.Texts())
            std::fprintf(stderr, "  box: %s\n", t.c_str());
        status = Fail("the workspace did not open the image");
    } else {
        t1 = std::chrono::steady_clock::now();
        HWND f = form.second, box = FindNamed(f, "PaintBox1"), ok = FindNamed(f, "btOK");
        PostMessageA(FindNamed(f, "sbtRefWhiteV"), BM_CLICK, 0, 0);
        Sleep(150);
        Drag(box, kWhiteDrag);
        PostMessageA(FindNamed(f, "sbtRefBlackV"), BM_CLICK, 0, 0);
        Sleep(150);
        Drag(box, kBlackDrag);
        s0 = std::chrono::steady_clock::now();
        PostMessageA(FindNamed(f, "sbtStart"), BM_CLICK, 0, 0);
        if (!WaitUntil([&] { return IsWindowEnabled(ok) != FALSE; }, 1200, pi.hProcess)) {
            status = Fail("Start did not finish");
        } else {
            t2 = std::chrono::steady_clock::now();
            peak.Take(pi.hProcess);
            PostMessageA(ok, BM_CLICK, 0, 0);
            WaitForSingleObject(pi.hProcess, 600000);
            t3 = std::chrono::steady_clock::now();
            GetExitCodeProcess(pi.hProcess, &code);
        }
    }
    stop = true;
    sampler.join();
    if (status == 0) {
        // The white patch came with a cool cast (red 176, blue 230); corrected it is near white.
        uint8_t after[3] = {};
        if (code != 0)
            status = Fail("the workspace did not end with OK");
        else if (!ReadPixel(exchange, w, 130, 30, after, deep))
            status = Fail("cannot read the result");
        else if (after[0] < 230 || std::abs(int(after[0]) - int(after[2])) > 12)
            status = Fail("the result is not the corrected image");
        std::printf("white patch after OK: R %d G %d B %d (before: R 176 G 202 B 230)\n", after[0], after[1],
                    after[2]);
        // The last pixel too: the whole image went through the correction, not only what was shown.
        uint8_t last[3] = {}, source[3] = {};
        SourcePixel(w, h, w - 1, h - 1, source);
        if (status == 0 && (!ReadPixel(exchange, w, w - 1, h - 1, last, deep) || last[0] <= source[0]))
            status = Fail("the last pixel was not corrected");
        std::printf("last pixel after OK: R %d G %d B %d (before: R %d G %d B %d)\n", last[0], last[1],
                    last[2], source[0], source[1], source[2]);
    }
    if (status == 0) {
        std::printf("%-44s %8.2f s  %7.1fx memcpy of one image\n", "open (start-up to window shown)",
                    Seconds(t0, t1), Seconds(t0, t1) / memcpySeconds);
        std::printf("%-44s %8.2f s  %7.1fx memcpy of one image\n", "Start (solve and apply)", Seconds(s0, t2),
                    Seconds(s0, t2) / memcpySeconds);
        std::printf("%-44s %8.2f s  %7.1fx memcpy of one image\n", "OK (write back, end)", Seconds(t2, t3),
                    Seconds(t2, t3) / memcpySeconds);
    }
    std::printf("%-44s %8.0f MB  %.2fx the two images\n", "peak working set", peak.workingSet / 1e6,
                peak.workingSet / (2 * imageBytes));
    std::printf("%-44s %8.0f MB  %.2fx the two images\n", "peak committed private memory", peak.commit / 1e6,
                peak.commit / (2 * imageBytes));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::filesystem::remove_all(folder, ec);
    return status;
}
