// The module's entry point and its one filter object.
#include <windows.h>

#include <new>

#include "bridge/win32/PhotoshopFilter.h"

namespace {

TExternalPhotoshopFilter* CreateFilter() {
    try {
        return new TExternalPhotoshopFilter(ReadProgramPathFromRegistry(), L"About Chromira Plug-in",
                                            L"Chromira Plug-in\nVersion: 3.0.0\nCopyright (c) Brenholt");
    } catch (...) {
        return nullptr;
    }
}

} // namespace

extern "C" __declspec(dllexport) void __cdecl ENTRYPOINT(int16_t selector, void* record, intptr_t* /*data*/,
                                                         int16_t* result) {
    if (!result) return;
    *result = ps::filterBadParameters;
    TPhotoshopFilter* filter = TPhotoshopFilter::Instance();
    if (!filter) return;
    // Nothing may unwind into the host.
    try {
        *result = filter->Dispatch(selector, record);
    } catch (const std::bad_alloc&) {
        *result = ps::memFullErr;
    } catch (...) {
        *result = ps::filterBadParameters;
    }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        CreateFilter();
        break;
    case DLL_PROCESS_DETACH:
        delete TPhotoshopFilter::Instance();
        break;
    }
    return TRUE;
}
