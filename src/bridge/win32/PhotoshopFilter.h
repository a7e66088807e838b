#pragma once
// The host-interface object and the filter that runs the workspace program.

#include <windows.h>

#include <cstdint>
#include <string>

#include "bridge/PluginInterface.h"
#include "exchange/ExchangeFile.h"

// Maps the interface's selectors onto virtual operations with neutral defaults.
class TPhotoshopFilter {
  public:
    TPhotoshopFilter();

    // Slots 0..5: selectors about to finish; `record` is what the host passed.
    virtual int16_t About(void* record);
    virtual int16_t Parameters(void* record);
    virtual int16_t Prepare(void* record);
    virtual int16_t Start(void* record);
    virtual int16_t Continue(void* record);
    virtual int16_t Finish(void* record);
    // Slot 6 and 7.
    virtual void ShowAbout(HWND parent);
    virtual void InitHook();

    // Declared after the slots so that they keep their numbers.
    virtual ~TPhotoshopFilter();
    TPhotoshopFilter(const TPhotoshopFilter&) = delete;
    TPhotoshopFilter& operator=(const TPhotoshopFilter&) = delete;

    // Selector 0..5 to its slot; anything else is filterBadParameters.
    int16_t Dispatch(int16_t selector, void* record);

    // The module's one filter object, or nullptr before load and after unload.
    static TPhotoshopFilter* Instance();

    std::wstring AboutCaption;
    std::wstring AboutText;
};

class TExternalPhotoshopFilter : public TPhotoshopFilter {
  public:
    TExternalPhotoshopFilter(const std::wstring& programPath, const std::wstring& aboutCaption,
                             const std::wstring& aboutText);

    int16_t Start(void* record) override;

    void SetProgramPath(const std::wstring& path);

    // Ask the host for its buffers; true only when advanceState exists and returns 0.
    static bool RequestInput(ps::TFilterRecord* record, TExchangeHeader& header, uint8_t*& buffer);
    static bool RequestOutput(ps::TFilterRecord* record, TExchangeHeader& header, uint8_t*& buffer);
    static void ClearRequests(ps::TFilterRecord* record);

    std::wstring WorkingFolder;
    std::wstring ProgramPath;
};

// The workspace's exit code when start-up or its window failed (the platform's out-of-memory code),
// and what the module then tells the user.
constexpr DWORD kWorkspaceFailedExitCode = 0x8007000E;
constexpr const char* kWorkspaceFailedText =
    "The workspace could not open the image: it may be too large, or there is not enough memory. "
    "The image is left unchanged.";

// False when the record's depth contradicts its mode (16 bits for an 8-bit mode or the reverse).
bool DepthAgreesWithMode(const ps::TFilterRecord& record);

// "Error" box owned by the host window.
void ShowFilterError(const ps::TFilterRecord* record, const std::string& text);

// HKLM "SOFTWARE\Brenholt\Photo Plugins\Chromira", default value; empty when unreadable.
std::wstring ReadProgramPathFromRegistry();
