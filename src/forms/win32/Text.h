#pragma once
// Texts on the screen are UTF-16. The rule for text: what users type and files store (comments,
// experience titles, colour names, example language names) is bytes in the code page of the
// interface language, as the language files' own texts are (taken from the file's "LangId"); the
// windows show and read such text through the wide calls converted with that code page, so that
// Russian shows as Russian on a Western system. A typed character that code page lacks is refused
// with a warning, never stored as "?". File names and paths are the system's code page for the
// ANSI file calls and UTF-16 where a name need not fit it; so are an example's notes and
// image name, as the player shows them. Text that round-trips today is stored
// byte for byte as before.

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
// `fits`, when given, is set false when a character has no byte of the code page (it becomes "?").
std::string NarrowFrom(std::wstring_view text, UINT codePage, bool* fits = nullptr);

// A text of the chosen language file, and a text of the user's or of a stored file.
inline std::wstring LanguageText(std::string_view text) {
    return WideFrom(text, LanguageCodePage());
}
// Stored text (see above): shown, and what the user typed to be stored.
inline std::wstring StoredText(std::string_view text) {
    return WideFrom(text, LanguageCodePage());
}
inline std::string StoredFrom(std::wstring_view text, bool* fits = nullptr) {
    return NarrowFrom(text, LanguageCodePage(), fits);
}
// An example language's name: stored text, but for "Русский", which is Windows-1251 whatever the
// interface language.
std::wstring ExampleLanguageText(std::string_view name);
std::vector<std::wstring> ExampleLanguageTexts(const std::vector<std::string>& names);
std::string ExampleLanguageFrom(std::wstring_view name, bool* fits = nullptr);
// A path or a name of the system's code page (and an example's notes and image name, which the
// player reads so).
inline std::wstring SystemText(std::string_view text) {
    return WideFrom(text, CP_ACP);
}
inline std::string SystemFrom(std::wstring_view text) {
    return NarrowFrom(text, CP_ACP);
}
std::vector<std::wstring> SystemTexts(const std::vector<std::string>& texts);
std::vector<std::wstring> LanguageTexts(const std::vector<std::string>& texts);
// A language text into which a text of the system's code page was formatted (a message with a
// path): the last occurrence of `systemPart` is converted with the system's code page, the rest
// with the language's.
std::wstring LanguageTextWith(const std::string& formatted, const std::string& systemPart);
