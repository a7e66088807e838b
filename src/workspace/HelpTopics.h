#pragma once
// The help files and the pages behind the help context numbers the program opens. The pages are
// opened by name: the help compiler we build with records the pages of its context map under the
// build machine's paths, so the program resolves its numbers itself.

#include <functional>
#include <string>

// The page of our help files for a context number; null for a number they do not have.
const char* HelpTopicPage(int context);

// "HelpFile" of the [Language] section of a language file; empty when it has none.
std::string LanguageHelpFile(const std::string& languageFilePath);

// The help file of a language: the one its language file names when that file is in the program
// folder, otherwise the program's default help file.
std::string ChooseHelpFile(const std::string& programFolder, const std::string& languageHelpFile,
                           const std::function<bool(const std::string&)>& fileExists);
