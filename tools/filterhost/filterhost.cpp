// filterhost: a small host of Photoshop-format filter modules.
//   filterhost [--list] [--about] [--rect L,T,R,B] [--alpha] [--max-buffer BYTES] MODULE.8bf [IN OUT]
// Exit codes: 0 the filter succeeded, 2 it returned an error (OUT holds the unchanged image),
// 1 the host could not do its part (arguments, module, image files).
// A 16-bit PNG or TIFF runs in the editor's 16-bit mode: RGB48, depth 16, samples 0..32768.

#include <windows.h>
// these need windows.h first
#include <objbase.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "TintgateVersion.h"
#include "WicImage.h"
#include "bridge/PluginInterface.h"
#include "bridge/PropertyList.h"
#include "engine/Image.h"
#include "engine/Stream.h"

namespace {

const char* const kUsage =
    "usage: filterhost [--list] [--about] [--rect L,T,R,B] [--alpha] [--max-buffer BYTES] MODULE.8bf [IN "
    "OUT]\n"
    "  Runs the filter MODULE.8bf on the image IN and writes the result to OUT (.png, .bmp, .tif, .jpg).\n"
    "  A 16-bit PNG or TIFF is filtered in 16-bit mode (samples 0..32768, as an editor passes them)\n"
    "  and needs a .png or .tif OUT; samples the filter left alone come back exactly as they were.\n"
    "  --list              print the module's property list\n"
    "  --about             show the module's about box\n"
    "  --rect L,T,R,B      filter only this rectangle (left, top, right, bottom; right and bottom "
    "exclusive)\n"
    "  --alpha             hand the filter four planes (red, green, blue, alpha)\n"
    "  --max-buffer BYTES  refuse larger buffer requests as out of memory, as a host short of memory does\n"
    "  --help              print this text\n"
    "  --version           print the version of this host\n"
    "Exit codes: 0 the filter succeeded, 2 it returned an error (OUT holds the unchanged image),\n"
    "1 the host could not do its part (arguments, module, image files).\n";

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
    bool help = false;
    bool version = false;
    bool list = false;
    bool about = false;
    bool alpha = false;
    size_t maxBuffer = std::numeric_limits<size_t>::max();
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
        if (a == L"--help" || a == L"-h" || a == L"/?") {
            o.help = true;
            return o;
        } else if (a == L"--version") {
            o.version = true;
            return o;
        } else if (a == L"--list")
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
        } else if (a == L"--max-buffer") {
            wchar_t* end = nullptr;
            errno = 0;
            const unsigned long long n = i + 1 < argc ? std::wcstoull(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || end == argv[i + 1] || *end || errno || n == 0 || argv[i + 1][0] == L'-')
                throw TError{"--max-buffer needs a number of bytes above 0"};
            o.maxBuffer =
                n > std::numeric_limits<size_t>::max() ? std::numeric_limits<size_t>::max() : size_t(n);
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

// The machine a PE file is built for (0x14C x86, 0x8664 x64), or 0 when it is no PE file.
uint16_t PeMachine(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    uint8_t head[4096];
    DWORD got = 0;
    const bool read = ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    if (!read || got < 0x40 || head[0] != 'M' || head[1] != 'Z') return 0;
    const uint32_t pe = uint32_t(head[0x3C]) | uint32_t(head[0x3D]) << 8 | uint32_t(head[0x3E]) << 16 |
                        uint32_t(head[0x3F]) << 24;
    if (pe > got - 6 || std::memcmp(head + pe, "PE\0\0", 4) != 0) return 0;
    return uint16_t(head[pe + 4] | head[pe + 5] << 8);
}

void LoadFilterModule(const std::wstring& path, TModule& m) {
    m.handle = LoadLibraryW(path.c_str());
    if (!m.handle) {
        const DWORD error = GetLastError();
        if (error != ERROR_BAD_EXE_FORMAT)
            throw TError{"cannot load " + Narrow(path) + ": " + SystemMessage(error)};
        // 193 also means a damaged file or no library at all; only the header tells the bitness.
        constexpr uint16_t kOtherMachine = sizeof(void*) == 8 ? 0x14C : 0x8664;
        if (PeMachine(path) == kOtherMachine)
            throw TError{"cannot load " + Narrow(path) + ": it is a module for " +
                         (sizeof(void*) == 8 ? "32-bit editors; run it with filterhost.exe"
                                             : "64-bit editors; run it with filterhost64.exe")};
        throw TError{"cannot load " + Narrow(path) + ": it is not a valid module (error 193)"};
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
    uint8_t* data = nullptr;     // what the filter is given
    std::vector<uint8_t> packed; // own memory, only when some of the planes are asked for
    bool Empty() const { return data == nullptr; }
};

bool RectEmpty(const ps::TPSRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
bool SameRect(const ps::TPSRect& a, const ps::TPSRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The editor's 16-bit scale: a file's 0..65535 is 0..32768 in the document, rounded to nearest
// (there are no ties), and back again rounded half up (the one tie, 16384, goes to the even 32768).
uint16_t ToDocument(uint16_t v) {
    return uint16_t((uint32_t(v) * 65536u + 65535u) / 131070u);
}
uint16_t FromDocument(uint16_t v) {
    return v >= 32768 ? 65535 : uint16_t((uint32_t(v) * 131070u + 32768u) >> 16);
}

// Two copies of the image and no more: the source, which the filter reads in place, and the
// destination, which it writes in place. Each holds a spare row: a filter may read or write whole
// rows of the stride it is given, and the last of them runs past the rectangle.
struct THost {
    ps::TFilterRecord record;
    ps::TPlatformData platform{};
    int32_t width = 0, height = 0, planes = 3;
    int32_t sampleBytes = 1; // 2 in 16-bit mode
    size_t maxBuffer = std::numeric_limits<size_t>::max();
    std::vector<uint8_t> source;      // the image as it was, interleaved planes
    std::vector<uint8_t> destination; // what the filter writes into
    TBuffer in, out;
    size_t PixelBytes() const { return size_t(planes) * size_t(sampleBytes); }
    size_t RowBytes() const { return size_t(width) * PixelBytes(); }
};
THost* gHost = nullptr;

bool ValidRequest(const THost& h, const ps::TPSRect& r, int16_t lo, int16_t hi) {
    return r.left >= 0 && r.top >= 0 && r.right <= h.width && r.bottom <= h.height && lo >= 0 && lo <= hi &&
           hi < h.planes;
}

// Throws std::bad_alloc when the buffer cannot be had (or is above --max-buffer).
void Deliver(THost& h, std::vector<uint8_t>& image, TBuffer& b, const ps::TPSRect& r, int16_t lo,
             int16_t hi) {
    const int32_t w = r.right - r.left, rows = r.bottom - r.top, n = hi - lo + 1;
    const size_t sb = size_t(h.sampleBytes);
    if (size_t(w) * size_t(rows) * size_t(n) * sb > h.maxBuffer) throw std::bad_alloc();
    b.rect = r;
    b.lo = lo;
    b.hi = hi;
    uint8_t* first = &image[(size_t(r.top) * h.width + r.left) * h.PixelBytes()];
    if (n == h.planes) {
        // Every plane: the filter works on the image itself, in its stride.
        b.rowBytes = int32_t(h.RowBytes());
        b.data = first;
        return;
    }
    b.rowBytes = int32_t(size_t(w) * n * sb);
    b.packed.assign(size_t(b.rowBytes) * rows, 0);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(&b.packed[size_t(y) * b.rowBytes + size_t(x) * n * sb],
                        first + size_t(y) * h.RowBytes() + size_t(x) * h.PixelBytes() + lo * sb,
                        size_t(n) * sb);
    b.data = b.packed.data();
}

// An output buffer of some planes only goes back into the destination.
void WriteBack(THost& h, const TBuffer& b) {
    if (b.packed.empty()) return;
    const int32_t w = b.rect.right - b.rect.left, rows = b.rect.bottom - b.rect.top, n = b.hi - b.lo + 1;
    const size_t sb = size_t(h.sampleBytes);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(
                &h.destination[((size_t(b.rect.top) + y) * h.width + b.rect.left + x) * h.PixelBytes() +
                               b.lo * sb],
                &b.packed[size_t(y) * b.rowBytes + size_t(x) * n * sb], size_t(n) * sb);
}

void Publish(THost& h) {
    h.record.inData = h.in.data;
    h.record.inRowBytes = h.in.rowBytes;
    h.record.outData = h.out.data;
    h.record.outRowBytes = h.out.rowBytes;
    h.record.maskData = nullptr; // no mask in this host
    h.record.maskRowBytes = 0;
}

int16_t Advance(THost& h) {
    ps::TFilterRecord& r = h.record;
    WriteBack(h, h.out);
    h.in = {};
    h.out = {};
    int16_t result = ps::noErr;
    if (!RectEmpty(r.inRect)) {
        if (ValidRequest(h, r.inRect, r.inLoPlane, r.inHiPlane))
            Deliver(h, h.source, h.in, r.inRect, r.inLoPlane, r.inHiPlane);
        else
            result = ps::paramErr;
    }
    if (!RectEmpty(r.outRect) && result == ps::noErr) {
        if (ValidRequest(h, r.outRect, r.outLoPlane, r.outHiPlane))
            Deliver(h, h.destination, h.out, r.outRect, r.outLoPlane, r.outHiPlane);
        else
            result = ps::paramErr;
    }
    if (result != ps::noErr) h.in = {}, h.out = {};
    Publish(h);
    return result;
}

// Called from inside the module: nothing may be thrown back through it.
int16_t PS_CDECL AdvanceState() {
    THost& h = *gHost;
    int16_t result = ps::paramErr;
    try {
        return Advance(h);
    } catch (const std::bad_alloc&) {
        result = ps::memFullErr;
    } catch (...) {
    }
    h.in = {};
    h.out = {};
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

// A folder that does not exist, a read-only file or folder, a format that cannot be written: said
// before the filter runs, so that no correction is made only to be thrown away.
void CheckOutput(const std::wstring& path) {
    const std::string name = Narrow(path);
    std::string error;
    if (!ImageFormatKnown(path, error)) throw TError{"cannot write " + name + ": " + error};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw TError{"cannot write " + name + ": it is a folder"};
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw TError{"cannot write " + name + ": the folder " + Narrow(folder) + " does not exist"};
    // Read-only is refused as Windows refuses it (even where the file system would let us write).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw TError{"cannot write " + name + ": it is a read-only file"};
    // Opened for writing as the encoder will open it, changing nothing: an existing file is left as
    // it is, a new name is gone again on closing.
    HANDLE f = attributes != INVALID_FILE_ATTRIBUTES
                   ? CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr)
                   : CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        throw TError{"cannot write " + name + ": " +
                     (code == ERROR_ACCESS_DENIED ? std::string("access denied (a read-only file or folder)")
                                                  : SystemMessage(code))};
    }
    CloseHandle(f);
}

int Run(const TOptions& o) {
    if (!o.output.empty()) CheckOutput(o.output);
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

    std::string error;
    bool deep = false;
    if (!ImageHasDeepSamples(o.input, deep, error))
        throw TError{"cannot read " + Narrow(o.input) + ": " + error};
    if (deep) {
        const std::wstring& out = o.output;
        const size_t dot = out.rfind(L'.');
        std::wstring ext = dot == std::wstring::npos ? L"" : out.substr(dot + 1);
        for (auto& c : ext)
            c = wchar_t(std::towlower(c));
        if (ext != L"png" && ext != L"tif" && ext != L"tiff")
            throw TError{"cannot write " + Narrow(out) + ": a 16-bit image needs a .png or .tif file"};
    }
    if (const TPiplProperty* modes = module.pipl.Find(pipl::kModes)) {
        if (modes->data.empty() || !(modes->data[0] & 0x10))
            throw TError{"the filter does not take RGB images"};
        if (deep && (modes->data.size() < 2 || !(modes->data[1] & 0x10)))
            throw TError{"the filter does not take 16-bit RGB images"};
    }

    auto host = std::make_unique<THost>();
    THost& h = *host;
    h.planes = o.alpha ? 4 : 3;
    h.sampleBytes = deep ? 2 : 1;
    h.maxBuffer = o.maxBuffer;
    // The file's own samples, kept so that what the filter leaves alone is written back unrounded.
    std::vector<uint16_t> original;
    // Decoded straight into the source.
    auto allocate = [&h](int32_t w, int32_t rows) {
        if (w > 32767 || rows > 32767) throw TError{"the image is larger than 32767 pixels a side"};
        h.width = w;
        h.height = rows;
        size_t bytes = 0;
        if (!CheckedBytes(int64_t(rows) + 1, w, int64_t(h.PixelBytes()), bytes)) throw std::bad_alloc();
        h.source.resize(bytes);
        return h.source.data();
    };
    auto allocate16 = [&h, &original](int32_t w, int32_t rows) {
        if (w > 32767 || rows > 32767) throw TError{"the image is larger than 32767 pixels a side"};
        h.width = w;
        h.height = rows;
        size_t bytes = 0, samples = 0;
        if (!CheckedBytes(int64_t(rows) + 1, w, int64_t(h.PixelBytes()), bytes) ||
            !CheckedBytes(w, rows, int64_t(h.planes) * 2, samples))
            throw std::bad_alloc();
        h.source.resize(bytes);
        original.resize(samples / 2);
        return original.data();
    };
    try {
        if (deep) {
            if (!ReadImageFile16(o.input, h.planes, allocate16, error))
                throw TError{"cannot read " + Narrow(o.input) + ": " + error};
            // Host memory order, little-endian on every Windows machine.
            for (size_t i = 0; i < original.size(); ++i) {
                const uint16_t v = ToDocument(original[i]);
                h.source[2 * i] = uint8_t(v);
                h.source[2 * i + 1] = uint8_t(v >> 8);
            }
        } else if (!ReadImageFile(o.input, h.planes, allocate, error)) {
            throw TError{"cannot read " + Narrow(o.input) + ": " + error};
        }
        h.destination = h.source;
    } catch (const std::bad_alloc&) {
        throw TError{"not enough memory for a " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                     " image with " + std::to_string(h.planes) + " planes"};
    }
    gHost = &h;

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
    r.imageMode = deep ? ps::kModeRGB48 : ps::kModeRGB;
    r.depth = deep ? ps::kDepth16 : ps::kDepth8;
    r.imageHRes = r.imageVRes = 72 << 16;
    r.wholeSize = r.imageSize;
    h.platform.hwnd = reinterpret_cast<intptr_t>(window);
    r.platformData = &h.platform;
    r.advanceState = AdvanceState;
    r.filterCase = o.rect ? 2 : 1;

    const int16_t result = RunFilter(module, h);
    std::printf("result: %d\n", result);

    gHost = nullptr;
    if (deep) {
        for (size_t i = 0; i < original.size(); ++i) {
            const uint16_t v = uint16_t(h.destination[2 * i] | h.destination[2 * i + 1] << 8);
            if (v != ToDocument(original[i])) original[i] = FromDocument(v);
        }
        if (!WriteImageFile16(o.output, original.data(), h.width, h.height, h.planes, o.alpha, error))
            throw TError{"cannot write " + Narrow(o.output) + ": " + error};
    } else if (!WriteImageFile(o.output, h.destination.data(), h.width, h.height, h.planes, o.alpha, error)) {
        throw TError{"cannot write " + Narrow(o.output) + ": " + error};
    }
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
        if (options.help) {
            std::fputs(kUsage, stdout);
            code = 0;
        } else if (options.version) {
            std::printf("filterhost %s\n", TINTGATE_VERSION_TEXT);
            code = 0;
        } else {
            code = Run(options);
        }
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
