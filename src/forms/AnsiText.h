#pragma once
// Letter case of the single-byte texts the windows show and the stored files hold (names, titles,
// language names): Latin, and Cyrillic as code page 1251 has it, the code page of the Russian
// language file and of the systems the stored files come from.

#include <string_view>

// "Русский" in Windows-1251: the example language whose notes the player takes for a Russian
// interface, and whose name is shown as Russian in every interface language.
inline constexpr std::string_view kRussianLanguageName = "\xD0\xF3\xF1\xF1\xEA\xE8\xE9";

// The small letter of `c`; any other byte as it is.
char LowerAnsi(char c);
// Equal but for letter case.
bool SameTextAnsi(std::string_view a, std::string_view b);
// Negative, zero or positive as `a` comes before, with or after `b` when letter case is ignored.
int CompareTextAnsi(std::string_view a, std::string_view b);
