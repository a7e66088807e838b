#include "forms/win32/Text.h"

#include "forms/AnsiText.h"
#include "localization/LanguageChoice.h"

UINT CodePageOfLanguage(uint16_t langId) {
    if (langId == 0) return CP_ACP;
    DWORD codePage = 0;
    const LCID locale = MAKELCID(langId, SORT_DEFAULT);
    if (!GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)))
        return CP_ACP;
    // Languages written only in Unicode have no ANSI code page (0).
    return codePage != 0 && IsValidCodePage(codePage) ? codePage : CP_ACP;
}

UINT LanguageCodePage() {
    // Cached by id: conversions run for every caption.
    static uint16_t cachedId = 0;
    static UINT cached = CP_ACP;
    const uint16_t id = Language().LangId();
    if (id != cachedId) {
        cached = CodePageOfLanguage(id);
        cachedId = id;
    }
    return id == 0 ? CP_ACP : cached;
}

std::wstring WideFrom(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, w.data(), n);
    return w;
}

std::string NarrowFrom(std::wstring_view text, UINT codePage, bool* fits) {
    if (fits) *fits = true;
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // UTF-8 takes every character and refuses the flag.
    const bool ask = fits && codePage != CP_UTF8 && codePage != CP_UTF7;
    BOOL lost = FALSE;
    // No best fit: "Ж" must not quietly become "?" or "Z" in a stored title.
    const DWORD flags = ask ? WC_NO_BEST_FIT_CHARS : 0;
    const int n =
        WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, ask ? &lost : nullptr);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, s.data(), n, nullptr, nullptr);
    if (fits && lost) *fits = false;
    return s;
}

namespace {
constexpr UINT kRussianCodePage = 1251;
}

std::wstring ExampleLanguageText(std::string_view name) {
    return name == kRussianLanguageName ? WideFrom(name, kRussianCodePage) : StoredText(name);
}

std::vector<std::wstring> ExampleLanguageTexts(const std::vector<std::string>& names) {
    std::vector<std::wstring> out;
    out.reserve(names.size());
    for (const std::string& n : names)
        out.push_back(ExampleLanguageText(n));
    return out;
}

std::string ExampleLanguageFrom(std::wstring_view name, bool* fits) {
    if (name == WideFrom(kRussianLanguageName, kRussianCodePage)) {
        if (fits) *fits = true;
        return std::string(kRussianLanguageName);
    }
    return StoredFrom(name, fits);
}

std::vector<std::wstring> SystemTexts(const std::vector<std::string>& texts) {
    std::vector<std::wstring> out;
    out.reserve(texts.size());
    for (const std::string& t : texts)
        out.push_back(SystemText(t));
    return out;
}

std::vector<std::wstring> LanguageTexts(const std::vector<std::string>& texts) {
    std::vector<std::wstring> out;
    out.reserve(texts.size());
    for (const std::string& t : texts)
        out.push_back(LanguageText(t));
    return out;
}

std::wstring LanguageTextWith(const std::string& formatted, const std::string& systemPart) {
    const size_t at = systemPart.empty() ? std::string::npos : formatted.rfind(systemPart);
    if (at == std::string::npos) return LanguageText(formatted);
    return LanguageText(std::string_view(formatted).substr(0, at)) + SystemText(systemPart) +
           LanguageText(std::string_view(formatted).substr(at + systemPart.size()));
}
