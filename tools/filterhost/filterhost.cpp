// filterhost: a small host of Photoshop-format filter modules.
//   filterhost [--list] [--about] [--rect L,T,R,B] [--alpha] MODULE.8bf [IN OUT]
// Exit codes: 0 the filter succeeded, 2 it returned an error (OUT holds the unchanged image),
// 1 the host could not do its part (arguments, module, image files).

#include <windows.h>
// these need windows.h first
#include <objbase.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/PluginInterface.h"
#include "bridge/PropertyList.h"
#include "engine/Stream.h"
#include "WicImage.h"

namespace {

const char* const kUsage =
    "usage: filterhost [--list] [--about] [--rect L,T,R,B] [--alpha] MODULE.8bf [IN OUT]\n"
    "  --list          print the module's property list\n"
    "  --about         show the module's about box\n"
    "  --rect L,T,R,B  filter only this rectangle (left, top, right, bottom; right and bottom exclusive)\n"
    "  --alpha         hand the filter four planes (red, green, blue, alpha)\n";

struct TError {
    std::string text;
};

std::string Narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return "error " + std::to_string(code) + (s.empty() ? "" : " (" + s + ")");
}

// Command line

struct TOptions {
    bool list = false;
    bool about = false;
    bool alpha = false;
    std::optional<ps::TPSRect> rect;
    std::wstring module, input, output;
};

bool ParseRect(const std::wstring& text, ps::TPSRect& rect) {
    long v[4];
    const wchar_t* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        wchar_t* end = nullptr;
        errno = 0;
        v[i] = std::wcstol(p, &end, 10);
        if (end == p || errno || v[i] < 0 || v[i] > 32767) return false;
        if (i < 3 && *end != L',') return false;
        if (i == 3 && *end != L'\0') return false;
        p = end + 1;
    }
    rect.left = int16_t(v[0]);
    rect.top = int16_t(v[1]);
    rect.right = int16_t(v[2]);
    rect.bottom = int16_t(v[3]);
    return true;
}

TOptions ParseArguments(int argc, wchar_t** argv) {
    TOptions o;
    std::vector<std::wstring> positional;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--list")
            o.list = true;
        else if (a == L"--about")
            o.about = true;
        else if (a == L"--alpha")
            o.alpha = true;
        else if (a == L"--rect") {
            ps::TPSRect r;
            if (i + 1 >= argc || !ParseRect(argv[i + 1], r))
                throw TError{"--rect needs L,T,R,B: four numbers from 0 to 32767"};
            o.rect = r;
            ++i;
        } else if (a.size() > 1 && a[0] == L'-' && a[1] == L'-')
            throw TError{"unknown option " + Narrow(a)};
        else
            positional.push_back(a);
    }
    if (positional.empty()) throw TError{"no module given"};
    o.module = positional[0];
    if (positional.size() == 3) {
        o.input = positional[1];
        o.output = positional[2];
    } else if (positional.size() != 1 || (!o.list && !o.about)) {
        throw TError{"expected MODULE.8bf IN OUT"};
    }
    return o;
}

// The module and its property list

struct TModule {
    HMODULE handle = nullptr;
    TPropertyList pipl;
    std::string entryName;
    ps::TEntryPoint entry = nullptr;
    ~TModule() {
        if (handle) FreeLibrary(handle);
    }
};

BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPCWSTR*>(found) = IS_INTRESOURCE(name) ? name : nullptr;
    return FALSE; // the first list is the one
}

void LoadFilterModule(const std::wstring& path, TModule& m) {
    m.handle = LoadLibraryW(path.c_str());
    if (!m.handle) {
        const DWORD error = GetLastError();
        throw TError{"cannot load " + Narrow(path) + ": " + SystemMessage(error) +
                     (error == ERROR_BAD_EXE_FORMAT
                          ? "; a module for " + std::string(sizeof(void*) == 8 ? "32" : "64") +
                                "-bit editors needs " +
                                (sizeof(void*) == 8 ? "filterhost.exe" : "filterhost64.exe")
                          : "")};
    }
    LPCWSTR name = nullptr;
    EnumResourceNamesW(m.handle, L"PIPL", FirstName, reinterpret_cast<LONG_PTR>(&name));
    HRSRC res = name ? FindResourceW(m.handle, name, L"PIPL") : nullptr;
    HGLOBAL loaded = res ? LoadResource(m.handle, res) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) throw TError{Narrow(path) + " is not a filter module: it has no PIPL property list"};
    try {
        m.pipl = ParsePropertyList({static_cast<const uint8_t*>(bytes), SizeofResource(m.handle, res)});
    } catch (const EStreamError& e) {
        throw TError{Narrow(path) + " has a damaged property list: " + e.what()};
    }
    auto kind = m.pipl.Code(pipl::kKind);
    if (!kind || *kind != pipl::kFilterKind)
        throw TError{Narrow(path) + " is not a filter module (kind " +
                     (kind ? FourCCText(*kind) : "missing") + ")"};
    auto entry = m.pipl.CString(pipl::kEntryNative);
    if (!entry || entry->empty())
        throw TError{Narrow(path) + " has no entry point for this platform (key " +
                     FourCCText(pipl::kEntryNative) + ")"};
    m.entryName = *entry;
    m.entry =
        reinterpret_cast<ps::TEntryPoint>(reinterpret_cast<void*>(GetProcAddress(m.handle, entry->c_str())));
    if (!m.entry) throw TError{Narrow(path) + " does not export its entry point " + *entry};
}

std::string Hex(const std::vector<uint8_t>& data) {
    std::string s;
    char b[4];
    for (uint8_t c : data) {
        std::snprintf(b, sizeof b, "%02X", c);
        if (!s.empty()) s += ' ';
        s += b;
    }
    return s;
}

void PrintPropertyList(const TPropertyList& list) {
    std::printf("properties: %zu\n", list.properties.size());
    for (const TPiplProperty& p : list.properties) {
        const std::string key = FourCCText(p.key);
        std::printf("%s: ", key.c_str());
        if (p.key == pipl::kKind) {
            std::printf("%s\n", FourCCText(list.Code(p.key).value_or(0)).c_str());
        } else if (p.key == pipl::kName || p.key == pipl::kCategory) {
            std::printf("%s\n", list.PascalString(p.key).value_or("(damaged)").c_str());
        } else if (p.key == pipl::kVersion) {
            uint32_t v = uint32_t(list.Int32(p.key).value_or(0));
            std::printf("%u.%u\n", v >> 16, v & 0xFFFF);
        } else if (p.key == pipl::kEntry32 || p.key == pipl::kEntry64 || p.key == pipl::kEnable) {
            std::printf("%s\n", list.CString(p.key).value_or("").c_str());
        } else if (p.key == pipl::kModes) {
            std::string names;
            for (const auto& n : ModeNames(p.data))
                names += (names.empty() ? "" : " ") + n;
            std::printf("%s\n", names.c_str());
        } else {
            std::printf("%s\n", Hex(p.data).c_str());
        }
    }
}

// The host's side of a run

struct TBuffer {
    ps::TPSRect rect{};
    int16_t lo = 0, hi = -1;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;
    bool Empty() const { return bytes.empty(); }
};

bool RectEmpty(const ps::TPSRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
bool SameRect(const ps::TPSRect& a, const ps::TPSRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

struct THost {
    ps::TFilterRecord record;
    ps::TPlatformData platform{};
    int32_t width = 0, height = 0, planes = 3;
    std::vector<uint8_t> source;      // the image as it was, interleaved planes
    std::vector<uint8_t> destination; // what the filter writes into
    TBuffer in, out;
};
THost* gHost = nullptr;

bool ValidRequest(const THost& h, const ps::TPSRect& r, int16_t lo, int16_t hi) {
    return r.left >= 0 && r.top >= 0 && r.right <= h.width && r.bottom <= h.height && lo >= 0 && lo <= hi &&
           hi < h.planes;
}

void Fill(const THost& h, const std::vector<uint8_t>& image, TBuffer& b, const ps::TPSRect& r, int16_t lo,
          int16_t hi) {
    const int32_t w = r.right - r.left, rows = r.bottom - r.top, n = hi - lo + 1;
    b.rect = r;
    b.lo = lo;
    b.hi = hi;
    b.rowBytes = w * n;
    b.bytes.assign(size_t(b.rowBytes) * rows, 0);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(&b.bytes[size_t(y) * b.rowBytes + size_t(x) * n],
                        &image[((size_t(r.top) + y) * h.width + r.left + x) * h.planes + lo], size_t(n));
}

void WriteBack(THost& h, const TBuffer& b) {
    const int32_t w = b.rect.right - b.rect.left, rows = b.rect.bottom - b.rect.top, n = b.hi - b.lo + 1;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(
                &h.destination[((size_t(b.rect.top) + y) * h.width + b.rect.left + x) * h.planes + b.lo],
                &b.bytes[size_t(y) * b.rowBytes + size_t(x) * n], size_t(n));
}

void Publish(THost& h) {
    h.record.inData = h.in.Empty() ? nullptr : h.in.bytes.data();
    h.record.inRowBytes = h.in.rowBytes;
    h.record.outData = h.out.Empty() ? nullptr : h.out.bytes.data();
    h.record.outRowBytes = h.out.rowBytes;
    h.record.maskData = nullptr; // no mask in this host
    h.record.maskRowBytes = 0;
}

int16_t PS_CDECL AdvanceState() {
    THost& h = *gHost;
    ps::TFilterRecord& r = h.record;
    if (!h.out.Empty()) WriteBack(h, h.out);
    h.in = {};
    h.out = {};
    int16_t result = ps::noErr;
    if (!RectEmpty(r.inRect)) {
        if (ValidRequest(h, r.inRect, r.inLoPlane, r.inHiPlane))
            Fill(h, h.source, h.in, r.inRect, r.inLoPlane, r.inHiPlane);
        else
            result = ps::paramErr;
    }
    if (!RectEmpty(r.outRect) && result == ps::noErr) {
        if (ValidRequest(h, r.outRect, r.outLoPlane, r.outHiPlane))
            Fill(h, h.destination, h.out, r.outRect, r.outLoPlane, r.outHiPlane);
        else
            result = ps::paramErr;
    }
    if (result != ps::noErr) h.in = {}, h.out = {};
    Publish(h);
    return result;
}

bool Delivered(const THost& h) {
    const ps::TFilterRecord& r = h.record;
    auto matches = [](const TBuffer& b, const ps::TPSRect& rect, int16_t lo, int16_t hi) {
        return RectEmpty(rect) ? b.Empty() : !b.Empty() && SameRect(b.rect, rect) && b.lo == lo && b.hi == hi;
    };
    return matches(h.in, r.inRect, r.inLoPlane, r.inHiPlane) &&
           matches(h.out, r.outRect, r.outLoPlane, r.outHiPlane);
}

ps::Boolean PS_CDECL NeverAbort() {
    return 0;
}
void PS_CDECL NoProgress(int32_t, int32_t) {}

LRESULT CALLBACK HostWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

HWND CreateHostWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TintgateFilterHost";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"filterhost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
}

int16_t CallEntry(const TModule& m, int16_t selector, void* record) {
    intptr_t data = 0;
    int16_t result = ps::noErr;
    m.entry(selector, record, &data, &result);
    return result;
}

int16_t RunFilter(const TModule& m, THost& h) {
    int16_t result = CallEntry(m, ps::kSelectorParameters, &h.record);
    if (result == ps::noErr) result = CallEntry(m, ps::kSelectorPrepare, &h.record);
    if (result != ps::noErr) return result;
    result = CallEntry(m, ps::kSelectorStart, &h.record);
    if (result != ps::noErr) return result;
    ps::TFilterRecord& r = h.record;
    while (!RectEmpty(r.inRect) || !RectEmpty(r.outRect) || !RectEmpty(r.maskRect)) {
        if (!Delivered(h) && (result = AdvanceState()) != ps::noErr) break;
        if ((result = CallEntry(m, ps::kSelectorContinue, &h.record)) != ps::noErr) break;
    }
    int16_t finish = CallEntry(m, ps::kSelectorFinish, &h.record);
    if (result == ps::noErr) result = finish;
    if (result == ps::noErr && !h.out.Empty()) WriteBack(h, h.out);
    return result;
}

int Run(const TOptions& o) {
    TModule module;
    LoadFilterModule(o.module, module);
    if (o.list) {
        std::printf("module: %s\n", Narrow(o.module).c_str());
        PrintPropertyList(module.pipl);
    }
    if (!o.about && o.input.empty()) return 0;
    HWND window = CreateHostWindow();
    if (o.about) {
        ps::TPlatformData platform{reinterpret_cast<intptr_t>(window)};
        ps::TAboutRecord about;
        std::memset(&about, 0, sizeof about);
        about.platformData = &platform;
        std::printf("about result: %d\n", CallEntry(module, ps::kSelectorAbout, &about));
    }
    if (o.input.empty()) return 0;

    if (const TPiplProperty* modes = module.pipl.Find(pipl::kModes)) {
        if (modes->data.empty() || !(modes->data[0] & 0x10))
            throw TError{"the filter does not take RGB images"};
    }

    TRgbaImage image;
    std::string error;
    if (!ReadImageFile(o.input, image, error)) throw TError{"cannot read " + Narrow(o.input) + ": " + error};
    if (image.width > 32767 || image.height > 32767)
        throw TError{"the image is larger than 32767 pixels a side"};

    auto host = std::make_unique<THost>();
    THost& h = *host;
    gHost = &h;
    h.width = image.width;
    h.height = image.height;
    h.planes = o.alpha ? 4 : 3;
    h.source.resize(size_t(h.width) * h.height * h.planes);
    for (size_t i = 0, n = size_t(h.width) * h.height; i < n; ++i)
        std::memcpy(&h.source[i * h.planes], &image.rgba[i * 4], size_t(h.planes));
    h.destination = h.source;

    ps::TPSRect whole{0, 0, int16_t(h.height), int16_t(h.width)};
    ps::TPSRect rect = o.rect.value_or(whole);
    if (RectEmpty(rect) || rect.right > h.width || rect.bottom > h.height)
        throw TError{"the rectangle is empty or does not lie inside the " + std::to_string(h.width) + "x" +
                     std::to_string(h.height) + " image"};

    // Zero-filled, then what this host supports, as an editor does.
    ps::TFilterRecord& r = h.record;
    std::memset(&r, 0, sizeof r);
    r.abortProc = NeverAbort;
    r.progressProc = NoProgress;
    r.imageSize = {int16_t(h.height), int16_t(h.width)};
    r.planes = int16_t(h.planes);
    r.filterRect = rect;
    r.background = {0xFFFF, 0xFFFF, 0xFFFF};
    r.foreground = {0, 0, 0};
    r.maxSpace = 256 << 20;
    r.bufferSpace = 0;
    std::memset(r.backColor, 0xFF, 3);
    r.hostSig = ps::FourCC("TGFH");
    r.imageMode = ps::kModeRGB;
    r.imageHRes = r.imageVRes = 72 << 16;
    r.wholeSize = r.imageSize;
    h.platform.hwnd = reinterpret_cast<intptr_t>(window);
    r.platformData = &h.platform;
    r.advanceState = AdvanceState;
    r.filterCase = o.rect ? 2 : 1;

    const int16_t result = RunFilter(module, h);
    std::printf("result: %d\n", result);

    TRgbaImage written = image;
    for (size_t i = 0, n = size_t(h.width) * h.height; i < n; ++i)
        std::memcpy(&written.rgba[i * 4], &h.destination[i * h.planes], size_t(h.planes));
    if (!WriteImageFile(o.output, written, o.alpha, error))
        throw TError{"cannot write " + Narrow(o.output) + ": " + error};
    gHost = nullptr;
    return result == ps::noErr ? 0 : 2;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) {
        std::fprintf(stderr, "filterhost: cannot read the command line\n");
        return 1;
    }
    int code = 1;
    bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    try {
        TOptions options = ParseArguments(argc, argv);
        code = Run(options);
    } catch (const TError& e) {
        std::fprintf(stderr, "filterhost: %s\n", e.text.c_str());
        if (argc < 2 || e.text.find("expected") == 0 || e.text.find("no module") == 0)
            std::fputs(kUsage, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "filterhost: %s\n", e.what());
    }
    std::fflush(stdout);
    if (com) CoUninitialize();
    LocalFree(argv);
    return code;
}
