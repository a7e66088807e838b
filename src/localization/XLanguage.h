#pragma once
// Component texts by Tag number: "caption|hint" values of a section of the language file.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "localization/Component.h"
#include "localization/ProfileFile.h"

class TXLanguage {
  public:
    // What Open asks of the system; the defaults use the standard library and know no resources.
    struct TEnvironment {
        std::function<bool(const std::string&)> FileExists;
        // The path with every component in its long form (a path given in 8.3 form).
        std::function<std::string(const std::string&)> LongPathName;
        // The text of the program's RCDATA resource of that name, when there is one.
        std::function<std::optional<std::string>(const std::string&)> ReadResource;
    };
    static TEnvironment DefaultEnvironment();

    // programFolder: the folder of the program, a trailing separator is added when missing.
    explicit TXLanguage(std::string programFolder, TEnvironment env = DefaultEnvironment());
    virtual ~TXLanguage() = default;

    void Open(const std::string& name);
    void Translate(int32_t id, TLocalizableComponent& component, const std::string& section);
    void TranslateTree(TLocalizableComponent& root, const std::string& section);

    bool HasProfile() const { return profile_ != nullptr; }
    // The file opened by the last Open (empty when none or a resource).
    const std::string& FileName() const { return fileName_; }
    const std::string& SectionName() const { return sectionName_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    // The raw text of key id in the current section after the escapes, as Translate uses it.
    std::string Text(int32_t id) const;

    // Escapes of component texts: "\s" is a blank, then "\n" a line feed.
    static std::string Unescape(const std::string& s);

  private:
    std::string programFolder_;
    TEnvironment env_;
    std::unique_ptr<TProfileFile> profile_;
    std::string fileName_;
    std::string sectionName_;
};
