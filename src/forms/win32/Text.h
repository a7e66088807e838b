#pragma once
// Texts on the screen are UTF-16. A language file's texts are bytes in the code page of its
// language (taken from its "LangId"), so that Russian shows as Russian on a Western system; what
// the user typed and what the stored files hold (titles, names, paths) are bytes in the system's
// code page, as those files expect.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The ANSI code page of a Windows language id; the system's (CP_ACP) for 0, for an unknown id and
// for a language without one.
UINT CodePageOfLanguage(uint16_t langId);
// The code page of the loaded message table's language file.
UINT LanguageCodePage();

std::wstring WideFrom(std::string_view text, UINT codePage);
std::string NarrowFrom(std::wstring_view text, UINT codePage);

// A text of the chosen language file, and a text of the user's or of a stored file.
inline std::wstring LanguageText(std::string_view text) {
    return WideFrom(text, LanguageCodePage());
}
inline std::wstring SystemText(std::string_view text) {
    return WideFrom(text, CP_ACP);
}
std::vector<std::wstring> LanguageTexts(const std::vector<std::string>& texts);
// A language text into which a text of the system's code page was formatted (a message with a
// path): the last occurrence of `systemPart` is converted with the system's code page, the rest
// with the language's.
std::wstring LanguageTextWith(const std::string& formatted, const std::string& systemPart);
