#pragma once
// The form localizer: keyed text tables of one language loaded over those of a default language,
// from every language file of its folders, and the windows that apply them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "localization/Component.h"

class TGXLocalizer;

// A table of "key=value" lines; first match wins, keys compared ignoring case.
class TGXLocalizedStrings {
  public:
    TGXLocalizedStrings(TGXLocalizer* owner, std::string name) : owner_(owner), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::string& ParentName() const { return parentName_; }
    void SetParentName(std::string p) { parentName_ = std::move(p); }
    std::vector<std::string>& Lines() { return lines_; }
    const std::vector<std::string>& Lines() const { return lines_; }

    std::string GetText(uint32_t key, const std::string& def) const;
    // Sets the named text property when the key exists (here or up the parent chain).
    void SetProp(uint32_t key, TLocalizableComponent& component, const std::string& property) const;
    void SetPropSuffix(uint32_t key, TLocalizableComponent& component, const std::string& property,
                       const std::string& suffix) const;
    // The value of the key in this table or its parents; false when no table of the chain has it.
    bool Find(uint32_t key, std::string& value) const;
    // Index of the first line whose key equals the text (ignoring case), -1 when none.
    int IndexOfName(const std::string& key) const;
    // Keeps the last line of every key and turns "\n" escapes into line feeds.
    void PostProcess();

  private:
    TGXLocalizer* owner_;
    std::string name_;
    std::string parentName_;
    std::vector<std::string> lines_;
};

class TGXLanguage {
  public:
    uint16_t LangId = 0;
    std::string Name;
    std::string HelpFile;
    // Full paths, or "path|prefix" for a language kept in a file with several languages.
    std::vector<std::string> Files;
};

class TGXLocalizer {
  public:
    using TLocalizeMethod = std::function<void(void* window)>;
    // Full paths of the "*.ini" files of a folder, in a fixed order.
    using TFolderLister = std::function<std::vector<std::string>(const std::string& folder)>;
    static std::vector<std::string> ListIniFiles(const std::string& folder);

    // programFolder: the folder of the program; its "Language" folder is added at once.
    explicit TGXLocalizer(const std::string& programFolder, TFolderLister lister = ListIniFiles);
    virtual ~TGXLocalizer() = default;
    TGXLocalizer(const TGXLocalizer&) = delete;
    TGXLocalizer& operator=(const TGXLocalizer&) = delete;

    void AddFolder(const std::string& folder);
    void ScanFolders();
    void SetLanguage(uint16_t id);
    TGXLocalizedStrings& Strings(const std::string& name);
    // The last table of that name, or null; never creates one.
    const TGXLocalizedStrings* FindStrings(const std::string& name) const;
    void RegisterForm(void* window, TLocalizeMethod method);
    void UnregisterForm(void* window);
    void NotifyForms();

    bool Active() const { return active_; }
    uint16_t DefaultLangId = 1049;
    uint16_t CurrentLangId = 0;
    // The application's help file; SetLanguage replaces it.
    std::string HelpFile;

    const std::vector<std::unique_ptr<TGXLanguage>>& Languages() const { return languages_; }
    const TGXLanguage* CurrentLanguage() const { return current_; }
    size_t TableCount() const { return tables_.size(); }
    size_t ListenerCount() const { return listeners_.size(); }

  private:
    TGXLanguage& LanguageOf(uint16_t id);
    int IndexOfLanguage(uint16_t id) const;
    void LoadLanguageFiles(const TGXLanguage& lang, uint16_t id);

    bool active_ = false;
    std::vector<std::pair<void*, TLocalizeMethod>> listeners_;
    std::vector<std::unique_ptr<TGXLocalizedStrings>> tables_;
    std::vector<std::unique_ptr<TGXLanguage>> languages_;
    std::vector<std::string> folders_;
    TGXLanguage* current_ = nullptr;
    TFolderLister lister_;
};

// Base of the windows localized through the form localizer: registers itself once created and
// unregisters when destroyed; a descendant overrides Localize to apply its keys.
class TGXForm {
  public:
    explicit TGXForm(TGXLocalizer* localizer) : localizer_(localizer) {}
    virtual ~TGXForm() {
        if (localizer_) localizer_->UnregisterForm(this);
    }
    TGXForm(const TGXForm&) = delete;
    TGXForm& operator=(const TGXForm&) = delete;
    // Called right after the window's own creation handler has run.
    void FormCreated() {
        if (localizer_) localizer_->RegisterForm(this, [](void* w) { static_cast<TGXForm*>(w)->Localize(); });
    }
    virtual void Localize() {}

  protected:
    TGXLocalizer* localizer_;
};
