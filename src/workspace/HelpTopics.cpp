#include "workspace/HelpTopics.h"

#include <utility>

#include "localization/ProfileFile.h"
#include "workspace/Startup.h"

namespace {

constexpr std::pair<int, const char*> kTopics[] = {
    {1, "color-dialog.htm"},  // the colour dialog
    {2, "point-lists.htm"},   // the white and black point lists
    {8, "language.htm"},      // the language dialog
    {9, "experiences.htm"},   // the experiences dialog
    {10, "dealers.htm"},      // Help menu
    {20, "first-step.htm"},   // Help menu and the first-run question
    {70, "ordering.htm"},     // Help menu
    {80, "support.htm"},      // Help menu
    {90, "developments.htm"}, // Help menu
};

} // namespace

const char* HelpTopicPage(int context) {
    for (const auto& [number, page] : kTopics)
        if (number == context) return page;
    return nullptr;
}

std::string LanguageHelpFile(const std::string& languageFilePath) {
    const auto file = TProfileFile::FromFile(languageFilePath);
    return file ? file->ReadString("Language", "HelpFile") : std::string();
}

std::string ChooseHelpFile(const std::string& programFolder, const std::string& languageHelpFile,
                           const std::function<bool(const std::string&)>& fileExists) {
    // A bare file name only: the help file lives in the program folder.
    const bool bare =
        !languageHelpFile.empty() && languageHelpFile.find_first_of("\\/:") == std::string::npos;
    if (bare) {
        const std::string path = programFolder + "\\" + languageHelpFile;
        if (fileExists(path)) return path;
    }
    return programFolder + "\\" + kHelpFileName;
}
