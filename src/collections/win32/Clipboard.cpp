#include "collections/win32/Clipboard.h"

#include <cstring>

std::optional<std::vector<uint8_t>> ClipboardBytes(HWND owner, UINT format) {
    if (!format || !IsClipboardFormatAvailable(format) || !OpenClipboard(owner)) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    if (HANDLE h = GetClipboardData(format)) {
        const SIZE_T n = GlobalSize(h);
        if (const void* p = GlobalLock(h)) {
            const auto* b = static_cast<const uint8_t*>(p);
            bytes.emplace(b, b + n);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return bytes;
}

bool PutOnClipboard(HWND owner, UINT format, const std::vector<uint8_t>& bytes) {
    // Not emptied first: the other window's format stays there to be pasted too.
    if (!format || !OpenClipboard(owner)) return false;
    bool done = false;
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size())) {
        if (void* p = GlobalLock(h)) {
            if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
            GlobalUnlock(h);
            done = SetClipboardData(format, h) != nullptr;
        }
        if (!done) GlobalFree(h);
    }
    CloseClipboard();
    return done;
}
