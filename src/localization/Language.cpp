#include "localization/Language.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Names equal ignoring (ASCII) letter case, as the profile file compares them, fold alike.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

} // namespace

bool TLanguage::LoadFromFile(const std::string& path) {
    try {
        auto file = TProfileFile::FromFile(path);
        return file && Load(std::move(*file), path);
    } catch (...) {
        return false;
    }
}

bool TLanguage::LoadFromText(std::string_view text) {
    try {
        return Load(TProfileFile::FromText(text), {});
    } catch (...) {
        return false;
    }
}

bool TLanguage::Load(TProfileFile file, const std::string& path) {
    auto profile = std::make_shared<const TProfileFile>(std::move(file));

    std::vector<std::string> names = profile->SectionNames();
    auto lang = std::find(names.begin(), names.end(), "Language");
    if (lang != names.end()) names.erase(lang);

    // Built aside, so that a failure leaves the table as it was.
    std::vector<TSectionValues> sections;
    sections.reserve(names.size());
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::string>>> byName;
    for (const std::string& name : names) {
        auto& shared = byName[FoldedName(name)];
        if (!shared) {
            auto values = std::make_shared<std::vector<std::string>>();
            for (const std::string& key : profile->KeyNames(name))
                values->push_back(profile->ReadString(name, key));
            shared = std::move(values);
        }
        sections.push_back({name, shared});
    }

    const auto langId = static_cast<uint16_t>(profile->ReadInteger("Language", "LangId", 0));
    sections_ = std::move(sections);
    langId_ = langId;
    profile_ = std::move(profile);
    fileName_ = path;
    // The stored index would point into the old list.
    sectionIndex_ = IndexOf(sectionName_);
    return true;
}

int TLanguage::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < sections_.size(); ++i)
        if (TProfileFile::SameText(sections_[i].name, name)) return static_cast<int>(i);
    return -1;
}

void TLanguage::SelectSection(const std::string& name) {
    sectionName_ = name;
    sectionIndex_ = IndexOf(name);
}

std::string TLanguage::GetMessage(int n) const {
    if (sectionIndex_ < 0 || n < 0) return {};
    const auto& values = *sections_[static_cast<size_t>(sectionIndex_)].values;
    return static_cast<size_t>(n) < values.size() ? values[static_cast<size_t>(n)] : std::string();
}

std::string TLanguage::GetSectionMessage(const std::string& section, int n) const {
    int i = IndexOf(section);
    if (i < 0 || n < 0) return {};
    const auto& values = *sections_[static_cast<size_t>(i)].values;
    return static_cast<size_t>(n) < values.size() ? values[static_cast<size_t>(n)] : std::string();
}

std::string TLanguage::ReadLanguageName(const std::string& path) {
    try {
        auto file = TProfileFile::FromFile(path);
        return file ? file->ReadString("Language", "Language") : std::string();
    } catch (...) {
        return {};
    }
}

uint16_t TLanguage::ReadLanguageId(const std::string& path) {
    try {
        auto file = TProfileFile::FromFile(path);
        return file ? static_cast<uint16_t>(file->ReadInteger("Language", "LangId", 0)) : 0;
    } catch (...) {
        return 0;
    }
}
