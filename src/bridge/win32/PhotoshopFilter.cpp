#include "bridge/win32/PhotoshopFilter.h"

#include <cstring>
#include <vector>

namespace {

TPhotoshopFilter* gFilter = nullptr;

HWND OwnerOf(const ps::TPlatformData* platform) {
    return platform ? reinterpret_cast<HWND>(platform->hwnd) : nullptr;
}

std::wstring Widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string Narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// A unique empty file "PSPxxxx.tmp" in the user's temporary folder; empty when there is none.
std::wstring CreateExchangePath() {
    wchar_t folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH) return {};
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempFileNameW(folder, L"PSPF", 0, name) == 0) return {};
    return name;
}

} // namespace

// TPhotoshopFilter

TPhotoshopFilter::TPhotoshopFilter() : AboutCaption(L"About") {
    gFilter = this;
}

TPhotoshopFilter::~TPhotoshopFilter() {
    if (gFilter == this) gFilter = nullptr;
}

TPhotoshopFilter* TPhotoshopFilter::Instance() {
    return gFilter;
}

int16_t TPhotoshopFilter::About(void* record) {
    auto* about = static_cast<ps::TAboutRecord*>(record);
    ShowAbout(about ? OwnerOf(about->platformData) : nullptr);
    return ps::noErr;
}

int16_t TPhotoshopFilter::Parameters(void*) {
    return ps::noErr;
}
int16_t TPhotoshopFilter::Prepare(void*) {
    return ps::noErr;
}
int16_t TPhotoshopFilter::Start(void*) {
    return ps::noErr;
}
int16_t TPhotoshopFilter::Continue(void*) {
    return ps::noErr;
}
int16_t TPhotoshopFilter::Finish(void*) {
    return ps::noErr;
}

void TPhotoshopFilter::ShowAbout(HWND parent) {
    MessageBoxW(parent, AboutText.c_str(), AboutCaption.c_str(), MB_OK);
}

void TPhotoshopFilter::InitHook() {}

int16_t TPhotoshopFilter::Dispatch(int16_t selector, void* record) {
    switch (selector) {
    case ps::kSelectorAbout:
        return About(record);
    case ps::kSelectorParameters:
        return Parameters(record);
    case ps::kSelectorPrepare:
        return Prepare(record);
    case ps::kSelectorStart:
        return Start(record);
    case ps::kSelectorContinue:
        return Continue(record);
    case ps::kSelectorFinish:
        return Finish(record);
    default:
        return ps::filterBadParameters;
    }
}

// TExternalPhotoshopFilter

TExternalPhotoshopFilter::TExternalPhotoshopFilter(const std::wstring& programPath,
                                                   const std::wstring& aboutCaption,
                                                   const std::wstring& aboutText) {
    SetProgramPath(programPath);
    AboutCaption = aboutCaption;
    AboutText = aboutText;
    InitHook();
}

void TExternalPhotoshopFilter::SetProgramPath(const std::wstring& path) {
    ProgramPath = path;
    if (WorkingFolder.empty()) {
        size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos) WorkingFolder = path.substr(0, slash);
    }
}

bool DepthAgreesWithMode(const ps::TFilterRecord& record) {
    // Hosts that predate the field leave it zero; the mode then says it all.
    if (record.imageMode == ps::kModeRGB48) return record.depth == 0 || record.depth == ps::kDepth16;
    return record.depth == 0 || record.depth == ps::kDepth8;
}

void ShowFilterError(const ps::TFilterRecord* record, const std::string& text) {
    MessageBoxA(record ? OwnerOf(record->platformData) : nullptr, text.c_str(), "Error",
                MB_ICONERROR | MB_OK);
}

static void FillHeader(const ps::TFilterRecord* record, const ps::TPSRect& rect, int32_t rowBytes,
                       TExchangeHeader& header) {
    header.HeaderSize = int32_t(kExchangeHeaderBytes);
    header.Mode = record->imageMode;
    header.Left = record->filterRect.left;
    header.Top = record->filterRect.top;
    header.Width = int32_t(rect.right) - rect.left;
    header.Height = int32_t(rect.bottom) - rect.top;
    header.RowBytes = rowBytes;
    header.Planes = record->planes;
}

bool TExternalPhotoshopFilter::RequestInput(ps::TFilterRecord* record, TExchangeHeader& header,
                                            uint8_t*& buffer) {
    if (!record || !record->advanceState) return false;
    record->maskRect = {};
    record->outRect = {};
    record->inRect = record->filterRect;
    record->inLoPlane = 0;
    record->inHiPlane = int16_t(record->planes - 1);
    if (record->advanceState() != ps::noErr) return false;
    // A host that reports success without a buffer would have us read from nowhere.
    if (!record->inData) return false;
    FillHeader(record, record->filterRect, record->inRowBytes, header);
    buffer = static_cast<uint8_t*>(record->inData);
    return true;
}

bool TExternalPhotoshopFilter::RequestOutput(ps::TFilterRecord* record, TExchangeHeader& header,
                                             uint8_t*& buffer) {
    if (!record || !record->advanceState) return false;
    record->maskRect = {};
    record->inRect = {};
    record->outRect = record->filterRect;
    record->outLoPlane = 0;
    record->outHiPlane = int16_t(record->planes - 1);
    if (record->advanceState() != ps::noErr) return false;
    if (!record->outData) return false;
    FillHeader(record, record->outRect, record->outRowBytes, header);
    buffer = static_cast<uint8_t*>(record->outData);
    return true;
}

void TExternalPhotoshopFilter::ClearRequests(ps::TFilterRecord* record) {
    if (!record) return;
    record->inRect = {};
    record->outRect = {};
    record->maskRect = {};
}

namespace {

// Deletes the exchange file and withdraws the requests on every way out of Start.
struct TRunCleanup {
    ps::TFilterRecord* record;
    std::wstring path;
    ~TRunCleanup() {
        if (!path.empty()) DeleteFileW(path.c_str());
        TExternalPhotoshopFilter::ClearRequests(record);
    }
};

struct TProcessHandles {
    PROCESS_INFORMATION info = {};
    ~TProcessHandles() { Close(); }
    void Close() {
        if (info.hProcess) CloseHandle(info.hProcess);
        if (info.hThread) CloseHandle(info.hThread);
        info.hProcess = info.hThread = nullptr;
    }
};

TExchangeStatus ReadBackIntoHost(const std::wstring& path, const TExchangeHeader& out, uint8_t* outData) {
    // Rows that cannot hold their own pixels would have us write past the host's buffer.
    if (out.Width > 0 && out.Height > 0 &&
        (out.Planes <= 0 ||
         int64_t(out.RowBytes) < int64_t(out.Width) * out.Planes * ExchangeSampleBytes(out.Mode)))
        return TExchangeStatus::BadLayout;
    THostBuffer host{outData, out.RowBytes, out.Width, out.Height, out.Planes, out.Mode};
    return ReadBackHostExchange(path, host);
}

} // namespace

int16_t TExternalPhotoshopFilter::Start(void* recordPointer) {
    auto* record = static_cast<ps::TFilterRecord*>(recordPointer);
    TRunCleanup cleanup{record, {}};
    int16_t result = ps::openErr;

    // The depth must agree with the mode, or the samples would be read at the wrong size.
    if (record && !DepthAgreesWithMode(*record)) return ps::filterBadMode;

    TExchangeHeader header;
    uint8_t* input = nullptr;
    if (!RequestInput(record, header, input)) {
        ShowFilterError(record, "Get image data error.");
        return ps::openErr;
    }

    // The program never sees the file when it cannot be written, so it is removed here as well.
    cleanup.path = CreateExchangePath();
    if (cleanup.path.empty() || WriteHostExchange(cleanup.path, header, input) != TExchangeStatus::Ok) {
        ShowFilterError(record, "Create temp file error.");
        return ps::openErr;
    }
    const std::wstring& exchangePath = cleanup.path;

    std::wstring commandLine = L"\"" + ProgramPath + L"\" \"" + exchangePath + L"\"";
    std::vector<wchar_t> commandBuffer(commandLine.begin(), commandLine.end());
    commandBuffer.push_back(L'\0');

    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    TProcessHandles process;
    if (!CreateProcessW(nullptr, commandBuffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        WorkingFolder.empty() ? nullptr : WorkingFolder.c_str(), &startup, &process.info)) {
        DWORD error = GetLastError();
        std::string text =
            "Execute application \"" + Narrow(ProgramPath) + "\" error: " + std::to_string(error);
        // No path at all: the installer (or register.cmd of the portable folder) never ran.
        if (ProgramPath.empty())
            text += "\nThe workspace is not registered: install Chromira Plugin, or run register.cmd as "
                    "administrator in the folder of Color.exe.";
        ShowFilterError(record, text);
        return ps::openErr;
    }

    result = ps::userCanceledErr;

    // Keep the host's windows alive while the program runs.
    DWORD exitCode = 0;
    bool haveExitCode = false;
    while (GetExitCodeProcess(process.info.hProcess, &exitCode)) {
        if (exitCode != STILL_ACTIVE) {
            haveExitCode = true;
            break;
        }
        // The code read above may predate the end of the process: once the handle is signalled,
        // the code read now is final (and a program that really ends with 259 still ends the wait).
        if (WaitForSingleObject(process.info.hProcess, 0) == WAIT_OBJECT_0) {
            haveExitCode = GetExitCodeProcess(process.info.hProcess, &exitCode) != 0;
            break;
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            Sleep(10);
        }
    }

    process.Close();

    // The workspace ends with this code when it could not open the image; it shows nothing itself,
    // so without a word here the run would look like a cancel.
    if (haveExitCode && exitCode == kWorkspaceFailedExitCode) ShowFilterError(record, kWorkspaceFailedText);

    // Without an exit code the run counts as cancelled.
    if (haveExitCode && exitCode == 0) {
        uint8_t* output = nullptr;
        TExchangeHeader outHeader;
        if (!RequestOutput(record, outHeader, output)) {
            ShowFilterError(record, "Get out image data error.");
        } else {
            TExchangeStatus status = ReadBackIntoHost(exchangePath, outHeader, output);
            if (status == TExchangeStatus::Ok)
                result = ps::noErr;
            else if (status == TExchangeStatus::SizeMismatch)
                ShowFilterError(record, "Transfer image data error.");
        }
    }
    return result;
}

std::wstring ReadProgramPathFromRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brenholt\\Photo Plugins\\Chromira", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    char buffer[1024];
    DWORD size = sizeof(buffer);
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return {};
    // The stored value need not end with a zero; take the text up to the first one.
    return Widen(std::string(buffer, strnlen(buffer, size)));
}
