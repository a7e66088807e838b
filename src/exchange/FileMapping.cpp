#include "exchange/FileMapping.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

void DefaultResizeFailed() {
#ifdef _WIN32
    MessageBoxA(nullptr, "", "", MB_OK);
#endif
}

TResizeFailedHook resizeFailedHook = DefaultResizeFailed;

} // namespace

TResizeFailedHook SetResizeFailedHook(TResizeFailedHook hook) {
    TResizeFailedHook previous = resizeFailedHook;
    resizeFailedHook = hook ? hook : DefaultResizeFailed;
    return previous;
}

namespace exchange_detail {
void ReportResizeFailed() {
    resizeFailedHook();
}
} // namespace exchange_detail
