#pragma once
// The help files and the pages behind the help context numbers the program opens. The pages are
// opened by name: the help compiler we build with records the pages of its context map under the
// build machine's paths, so the program resolves its numbers itself.

#include <functional>
#include <string>
#include <utility>

#include "workspace/MainFormTable.h"
#include "workspace/Startup.h"

// The Help menu's entries and the help contexts they show.
inline constexpr std::pair<TMainId, int> kHelpMenuTopics[] = {
    {TMainId::mnYourFirstStep, kFirstStepHelpTopic},
    {TMainId::mnOurDevelopments, 90},
    {TMainId::mnOurDealers, 10},
    {TMainId::mnOrderingInformation, 70},
    {TMainId::mnTechnicalSupport, 80},
};

// The page of our help files for a context number; null for a number they do not have.
const char* HelpTopicPage(int context);

// "HelpFile" of the [Language] section of a language file; empty when it has none.
std::string LanguageHelpFile(const std::string& languageFilePath);

// The help file of a language: the one its language file names when that file is in the program
// folder, otherwise the program's default help file.
std::string ChooseHelpFile(const std::string& programFolder, const std::string& languageHelpFile,
                           const std::function<bool(const std::string&)>& fileExists);
