#pragma once
// The program's text objects and the choice of its language file.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "GXLocalizer.h"
#include "Language.h"
#include "XLanguage.h"

inline constexpr const char* kDefaultLanguageFile = "Russian.ini";
inline constexpr const char* kLanguageFileNameValue = "LanguageFileName";

// The message table; empty until a file is loaded.
TLanguage& Language();
// The component texts, created on first use over the given program folder (later calls ignore it).
TXLanguage& XLanguage(const std::string& programFolder = {});
// The form localizer, made by CreateLocalizer at start-up; null before.
TGXLocalizer* Localizer();
TGXLocalizer& CreateLocalizer(const std::string& programFolder);
void DestroyLocalizer();
// Display name of the loaded language ("Language" of its [Language] section).
std::string& LanguageName();

// Path of the language file: program folder + "Language" + the stored name (default
// "Russian.ini" when the value is missing); when no such file exists, the default name.
std::string ChooseLanguageFile(const std::string& programFolder, const std::optional<std::string>& storedName,
                               const std::function<bool(const std::string&)>& fileExists);

// Loads the file into the message table (section "Messages"), opens it for the component texts
// and reads the language name. False when the message table could not be read.
bool LoadLanguageFile(const std::string& path, TLanguage& language, TXLanguage& xlanguage, std::string& languageName);
