#pragma once
// The program's text objects and the choice of its language file.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "localization/GXLocalizer.h"
#include "localization/Language.h"
#include "localization/XLanguage.h"
#include "platform/Registry.h"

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

// The stored choice (a bare file name), nullopt when the key or value is missing or unreadable.
std::optional<std::string> ReadLanguageFileName(TRegistryStore& registry);
// Stores the file name part of the path as the choice.
bool WriteLanguageFileName(TRegistryStore& registry, const std::string& path);

// Loads the file into the message table (section "Messages"), opens it for the component texts
// and reads the language name. False when the message table could not be read.
bool LoadLanguageFile(const std::string& path, TLanguage& language, TXLanguage& xlanguage,
                      std::string& languageName);

// Start-up: creates the form localizer over the program folder and gives it language 1049, then
// chooses the language file from the registry and loads it into the global text objects.
// Returns the path of the chosen file.
std::string InitializeLanguage(const std::string& programFolder, TRegistryStore& registry,
                               const std::function<bool(const std::string&)>& fileExists);
