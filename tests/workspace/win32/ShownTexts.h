#pragma once
// Texts as the windows show them (UTF-16), and the language files' bytes converted with a code page
// the test names itself, so that what a window shows is compared with what the file means.

#include <windows.h>

#include <string>

inline std::wstring InCodePage(const std::string& s, UINT codePage) {
    const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// For failure messages.
inline std::string Utf8(const std::wstring& w) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

inline std::wstring ShownText(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, static_cast<int>(std::size(text)));
    return text;
}

inline std::wstring ShownMenuText(HMENU menu, UINT command) {
    wchar_t text[512] = {};
    GetMenuStringW(menu, command, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
    return text;
}

inline std::wstring ShownComboText(HWND combo, int index) {
    const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR || n < 0) return {};
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}
