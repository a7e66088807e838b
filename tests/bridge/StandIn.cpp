// Stand-in for the workspace program in the module's tests. Built once per behaviour (STANDIN_*):
//   INVERT          rewrites the exchange file as the workspace does (3 planes, rows padded to 4 bytes;
//   16-bit samples of a mode 11 file inverted within 0..32768),
//   inverted INVERT_INPLACE  inverts red, green and blue in the module's own layout CANCEL          exits 1
//   FAIL   exits 0x8007000E          EXIT259   exits 259 RESIZE          writes a result one pixel wider than
//   it was given BADMAGIC        overwrites the magic
// With TINTGATE_STANDIN_LOG set, it first appends what it saw (command line, folder, show state, header).
// TINTGATE_STANDIN_DELAY_MS makes it wait before it works.
#include <windows.h>
// these need windows.h first
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring Env(const wchar_t* name) {
    wchar_t buf[2048];
    DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    return n && n < 2048 ? std::wstring(buf, n) : std::wstring();
}

bool ReadAll(const std::wstring& path, std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    GetFileSizeEx(f, &size);
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    bool ok = bytes.empty() ||
              (ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
    CloseHandle(f);
    return ok;
}

[[maybe_unused]] bool WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(f);
    return ok;
}

int32_t Get(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                        uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24)
                              : -1;
}
void Put(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// Samples of a mode 11 file are two bytes, 0..32768.
int32_t SampleBytes(const std::vector<uint8_t>& b) {
    return Get(b, 8) == 11 ? 2 : 1;
}
[[maybe_unused]] int32_t Sample(const std::vector<uint8_t>& b, size_t at, int32_t sampleBytes) {
    return sampleBytes == 2 ? b[at] | b[at + 1] << 8 : b[at];
}
[[maybe_unused]] void PutSample(std::vector<uint8_t>& b, size_t at, int32_t sampleBytes, int32_t v) {
    b[at] = uint8_t(v);
    if (sampleBytes == 2) b[at + 1] = uint8_t(v >> 8);
}
[[maybe_unused]] int32_t Inverse(int32_t v, int32_t sampleBytes) {
    return (sampleBytes == 2 ? 32768 : 255) - v;
}

// The workspace's answer: header 32, mode, 0, 0, width, height, stride, 3, then red, green, blue rows
// padded to 4 bytes.
[[maybe_unused]] std::vector<uint8_t> WorkspaceResult(const std::vector<uint8_t>& in, int32_t outWidth) {
    const int32_t w = Get(in, 20), h = Get(in, 24), rowBytes = Get(in, 28), planes = Get(in, 32);
    const int32_t sb = SampleBytes(in);
    const int32_t stride = (outWidth * 3 * sb + 3) / 4 * 4;
    std::vector<uint8_t> out(36 + size_t(stride) * h, 0);
    std::memcpy(out.data(), "PSPF", 4);
    const int32_t header[8] = {32, Get(in, 8), 0, 0, outWidth, h, stride, 3};
    for (int i = 0; i < 8; ++i)
        Put(out, 4 + 4 * i, header[i]);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < outWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const int32_t sx = x < w ? x : w - 1;
                const int32_t v = Sample(in, 36 + size_t(y) * rowBytes + (size_t(sx) * planes + c) * sb, sb);
                PutSample(out, 36 + size_t(y) * stride + (size_t(x) * 3 + c) * sb, sb, Inverse(v, sb));
            }
    return out;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring path = argc > 1 ? argv[1] : L"";

    std::vector<uint8_t> bytes;
    const bool readable = !path.empty() && ReadAll(path, bytes);

    const std::wstring log = Env(L"TINTGATE_STANDIN_LOG");
    if (!log.empty()) {
        wchar_t folder[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, folder);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        GetStartupInfoW(&si);
        std::string text = "cmdline=" + Utf8(GetCommandLineW()) + "\n";
        text += "argc=" + std::to_string(argc) + "\n";
        text += "exchange=" + Utf8(path) + "\n";
        text += "cwd=" + Utf8(folder) + "\n";
        text += "showflag=" + std::to_string((si.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0) + "\n";
        text += "show=" + std::to_string(si.wShowWindow) + "\n";
        text += "size=" + std::to_string(readable ? bytes.size() : 0) + "\n";
        text +=
            "magic=" + (bytes.size() >= 4 ? std::string(bytes.begin(), bytes.begin() + 4) : std::string()) +
            "\n";
        static const char* const names[8] = {"HeaderSize", "Mode",   "Left",     "Top",
                                             "Width",      "Height", "RowBytes", "Planes"};
        for (int i = 0; i < 8; ++i)
            text += std::string(names[i]) + "=" + std::to_string(Get(bytes, 4 + 4 * i)) + "\n";
        HANDLE f =
            CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD put = 0;
            WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
            CloseHandle(f);
        }
    }
    const std::wstring delay = Env(L"TINTGATE_STANDIN_DELAY_MS");
    if (!delay.empty()) Sleep(DWORD(_wtoi(delay.c_str())));

#if defined(STANDIN_CANCEL)
    return 1;
#elif defined(STANDIN_EXIT259)
    return 259; // the value that also means "still running"
#elif defined(STANDIN_FAIL)
    return int(0x8007000E);
#else
    if (!readable || bytes.size() < 36 || std::memcmp(bytes.data(), "PSPF", 4) != 0) return int(0x8007000E);
    const int32_t w = Get(bytes, 20), h = Get(bytes, 24), rowBytes = Get(bytes, 28), planes = Get(bytes, 32);
    const int32_t sb = SampleBytes(bytes);
    if (w <= 0 || h <= 0 || planes < 3 || rowBytes < w * planes * sb ||
        bytes.size() < 36 + size_t(rowBytes) * h)
        return int(0x8007000E);
#if defined(STANDIN_INVERT)
    return WriteAll(path, WorkspaceResult(bytes, w)) ? 0 : int(0x8007000E);
#elif defined(STANDIN_RESIZE)
    return WriteAll(path, WorkspaceResult(bytes, w + 1)) ? 0 : int(0x8007000E);
#elif defined(STANDIN_INVERT_INPLACE)
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t at = 36 + size_t(y) * rowBytes + (size_t(x) * planes + c) * sb;
                PutSample(bytes, at, sb, Inverse(Sample(bytes, at, sb), sb));
            }
    return WriteAll(path, bytes) ? 0 : int(0x8007000E);
#elif defined(STANDIN_BADMAGIC)
    std::memcpy(bytes.data(), "XXXX", 4);
    return WriteAll(path, bytes) ? 0 : int(0x8007000E);
#else
#error choose a behaviour
#endif
#endif
}
