#pragma once
// The message table: every section of the chosen language file (but "Language") as an ordered
// list of values; message n is value n of the current section.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "localization/ProfileFile.h"

class TLanguage {
  public:
    TLanguage() = default;
    virtual ~TLanguage() = default;

    // Reads all sections of the file. On failure the object keeps its previous content.
    bool LoadFromFile(const std::string& path);
    // The same over profile text held in memory.
    bool LoadFromText(std::string_view text);
    void SelectSection(const std::string& name);
    std::string GetMessage(int n) const;
    std::string GetSectionMessage(const std::string& section, int n) const;
    static std::string ReadLanguageName(const std::string& path);
    // "LangId" of the [Language] section (its low 16 bits), 0 when absent: the texts of a file are
    // bytes in the code page of its language.
    uint16_t LangId() const { return langId_; }
    static uint16_t ReadLanguageId(const std::string& path);

    const std::string& FileName() const { return fileName_; }
    const std::string& SectionName() const { return sectionName_; }
    int SectionIndex() const { return sectionIndex_; }
    size_t SectionCount() const { return sections_.size(); }
    const std::string& SectionNameAt(size_t i) const { return sections_.at(i).name; }
    const std::vector<std::string>& SectionValues(size_t i) const { return *sections_.at(i).values; }

  private:
    struct TSectionValues {
        std::string name;
        // Sections of one name read the same values: they share them.
        std::shared_ptr<const std::vector<std::string>> values;
    };
    int IndexOf(const std::string& name) const;
    bool Load(TProfileFile file, const std::string& path);

    std::shared_ptr<const TProfileFile> profile_; // the open language file
    std::string fileName_;
    std::string sectionName_;
    int sectionIndex_ = -1;
    uint16_t langId_ = 0;
    std::vector<TSectionValues> sections_;
};
