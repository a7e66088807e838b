#pragma once
// Titles and comments of the experiences colorcli writes are read by the workspace, which keeps
// such text in the code page of its interface language: Windows-1251 for Russian, Windows-1252
// for English. colorcli takes them in UTF-8 (its arguments on every system) and stores them in
// 1251 when the text holds Cyrillic and fits it, else in 1252; text neither holds is refused.

#include <optional>
#include <string>
#include <string_view>

enum class TStoredCodePage { Western, Cyrillic }; // 1252, 1251

// The stored bytes of UTF-8 text, and the code page taken; none for text that is not UTF-8 or
// that no code page of the two can hold.
std::optional<std::string> StoredFromUtf8(std::string_view utf8, TStoredCodePage* used = nullptr);
// The code page stored text is read in: 1251 when it holds a Cyrillic word (three letters of
// 1251's Cyrillic in a row), else 1252.
TStoredCodePage StoredCodePageOf(std::string_view stored);
// Stored text as UTF-8 (for the TITLE of a .cube file); text that is UTF-8 already stays as it is.
std::string Utf8FromStored(std::string_view stored);
