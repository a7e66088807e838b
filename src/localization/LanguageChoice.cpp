#include "localization/LanguageChoice.h"

#include "localization/PathUtil.h"
#include "platform/FileNames.h"

namespace {
std::unique_ptr<TGXLocalizer>& LocalizerSlot() {
    static std::unique_ptr<TGXLocalizer> slot;
    return slot;
}
} // namespace

TLanguage& Language() {
    static TLanguage language;
    return language;
}

TXLanguage& XLanguage(const std::string& programFolder) {
    static TXLanguage xlanguage(programFolder);
    return xlanguage;
}

TGXLocalizer* Localizer() {
    return LocalizerSlot().get();
}

TGXLocalizer& CreateLocalizer(const std::string& programFolder) {
    LocalizerSlot() = std::make_unique<TGXLocalizer>(programFolder);
    return *LocalizerSlot();
}

void DestroyLocalizer() {
    LocalizerSlot().reset();
}

std::string& LanguageName() {
    static std::string name;
    return name;
}

std::string ChooseLanguageFile(const std::string& programFolder, const std::optional<std::string>& storedName,
                               const std::function<bool(const std::string&)>& fileExists) {
    const std::string folder = tgpath::Join(tgpath::ExcludeTrailingSeparator(programFolder), "Language");
    // The stored name is a file of the Language folder; one that would lead out of it is not taken.
    const bool bare = storedName && IsBareFileName(*storedName);
    std::string path = tgpath::Join(folder, bare ? *storedName : std::string(kDefaultLanguageFile));
    if (!fileExists || !fileExists(path)) path = tgpath::Join(folder, kDefaultLanguageFile);
    return path;
}

bool LoadLanguageFile(const std::string& path, TLanguage& language, TXLanguage& xlanguage,
                      std::string& languageName) {
    bool loaded = language.LoadFromFile(path);
    language.SelectSection("Messages");
    xlanguage.Open(path);
    languageName = TLanguage::ReadLanguageName(path);
    return loaded;
}

std::optional<std::string> ReadLanguageFileName(TRegistryStore& registry) {
    std::string name;
    try {
        if (registry.ReadString(kPluginRegistryKey, kLanguageFileNameValue, name)) return name;
    } catch (...) {
    }
    return std::nullopt;
}

bool WriteLanguageFileName(TRegistryStore& registry, const std::string& path) {
    try {
        return registry.WriteString(kPluginRegistryKey, kLanguageFileNameValue,
                                    tgpath::ExtractFileName(path));
    } catch (...) {
        return false;
    }
}

std::string InitializeLanguage(const std::string& programFolder, TRegistryStore& registry,
                               const std::function<bool(const std::string&)>& fileExists) {
    CreateLocalizer(programFolder).SetLanguage(1049);
    std::string path = ChooseLanguageFile(programFolder, ReadLanguageFileName(registry), fileExists);
    LoadLanguageFile(path, Language(), XLanguage(programFolder), LanguageName());
    return path;
}
