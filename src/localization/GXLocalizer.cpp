#include "localization/GXLocalizer.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "localization/PathUtil.h"
#include "localization/ProfileFile.h"
#include "localization/TextUtil.h"

namespace {

std::string KeyOf(const std::string& line) {
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

bool EndsWithIni(const std::string& name) {
    return name.size() >= 4 && TProfileFile::SameText(std::string_view(name).substr(name.size() - 4), ".ini");
}

// Up to five characters after the prefix, as a decimal number.
bool ParseSectionLangId(std::string_view s, uint16_t& id) {
    s = s.substr(0, 5);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    id = static_cast<uint16_t>(negative ? 0u - n : n);
    return true;
}

} // namespace

// ---- TGXLocalizedStrings

int TGXLocalizedStrings::IndexOfName(const std::string& key) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        size_t eq = lines_[i].find('=');
        if (eq != std::string::npos && TProfileFile::SameText(std::string_view(lines_[i]).substr(0, eq), key))
            return static_cast<int>(i);
    }
    return -1;
}

bool TGXLocalizedStrings::Find(uint32_t key, std::string& value) const {
    const std::string k = std::to_string(key);
    // A chain of parents that comes back to a table already searched stops there.
    std::set<const TGXLocalizedStrings*> searched;
    for (const TGXLocalizedStrings* t = this; t && searched.insert(t).second;) {
        int i = t->IndexOfName(k);
        if (i >= 0) {
            const std::string& line = t->lines_[static_cast<size_t>(i)];
            value = line.substr(line.find('=') + 1);
            return true;
        }
        if (t->parentName_.empty() || !owner_) break;
        t = owner_->FindStrings(t->parentName_);
    }
    return false;
}

std::string TGXLocalizedStrings::GetText(uint32_t key, const std::string& def) const {
    std::string v;
    return Find(key, v) ? v : def;
}

void TGXLocalizedStrings::SetProp(uint32_t key, TLocalizableComponent& component,
                                  const std::string& property) const {
    std::string v;
    if (Find(key, v)) component.SetTextProperty(property, v);
}

void TGXLocalizedStrings::SetPropSuffix(uint32_t key, TLocalizableComponent& component,
                                        const std::string& property, const std::string& suffix) const {
    std::string v;
    if (Find(key, v)) component.SetTextProperty(property, v + suffix);
}

void TGXLocalizedStrings::PostProcess() {
    // Later lines were loaded over earlier ones (chosen language over default, later file over
    // earlier), so the last line of a key is the one kept.
    std::vector<std::string> kept;
    std::vector<std::string> seen; // keys already kept, walking from the end
    for (size_t i = lines_.size(); i-- > 0;) {
        std::string key = KeyOf(lines_[i]);
        bool hasKey = lines_[i].find('=') != std::string::npos;
        if (hasKey && std::any_of(seen.begin(), seen.end(),
                                  [&](const std::string& s) { return TProfileFile::SameText(s, key); }))
            continue;
        if (hasKey) seen.push_back(key);
        kept.push_back(ReplaceAll(lines_[i], "\\n", "\n"));
    }
    std::reverse(kept.begin(), kept.end());
    lines_ = std::move(kept);
}

// ---- TGXLocalizer

std::vector<std::string> TGXLocalizer::ListIniFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(std::filesystem::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        std::string name = it->path().filename().string();
        if (EndsWithIni(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(tgpath::Join(folder, n));
    return paths;
}

TGXLocalizer::TGXLocalizer(const std::string& programFolder, TFolderLister lister)
    : lister_(std::move(lister)) {
    AddFolder(tgpath::Join(programFolder, std::string("Language") + tgpath::kSeparator));
}

void TGXLocalizer::AddFolder(const std::string& folder) {
    folders_.push_back(tgpath::IncludeTrailingSeparator(folder));
    ScanFolders();
}

int TGXLocalizer::IndexOfLanguage(uint16_t id) const {
    for (size_t i = 0; i < languages_.size(); ++i)
        if (languages_[i]->LangId == id) return static_cast<int>(i);
    return -1;
}

TGXLanguage& TGXLocalizer::LanguageOf(uint16_t id) {
    int i = IndexOfLanguage(id);
    if (i >= 0) return *languages_[static_cast<size_t>(i)];
    languages_.push_back(std::make_unique<TGXLanguage>());
    languages_.back()->LangId = id;
    return *languages_.back();
}

void TGXLocalizer::ScanFolders() {
    auto addFile = [](TGXLanguage& lang, const std::string& entry) {
        // Scanning again (after another AddFolder) must not load a file twice.
        if (std::find(lang.Files.begin(), lang.Files.end(), entry) == lang.Files.end())
            lang.Files.push_back(entry);
    };
    for (const std::string& folder : folders_) {
        std::vector<std::string> files;
        try {
            files = lister_ ? lister_(folder) : std::vector<std::string>();
        } catch (...) {
            continue;
        }
        for (const std::string& path : files) {
            auto file = TProfileFile::FromFile(path);
            if (!file) continue;
            auto id = static_cast<uint16_t>(file->ReadInteger("Language", "LangId", 0));
            if (id != 0) {
                TGXLanguage& lang = LanguageOf(id);
                lang.Name = file->ReadString("Language", "Language", lang.Name);
                lang.HelpFile = file->ReadString("Language", "HelpFile", lang.HelpFile);
                addFile(lang, path);
                continue;
            }
            std::string prefix = file->ReadString("Language", "LangSection");
            if (prefix.empty()) continue;
            const std::string head = prefix + ":";
            for (const std::string& s : file->SectionNames()) {
                if (s.compare(0, head.size(), head) != 0) continue;
                uint16_t sid = 0;
                if (ParseSectionLangId(std::string_view(s).substr(head.size()), sid))
                    addFile(LanguageOf(sid), path + "|" + prefix);
            }
        }
    }
}

TGXLocalizedStrings& TGXLocalizer::Strings(const std::string& name) {
    for (size_t i = tables_.size(); i-- > 0;)
        if (TProfileFile::SameText(tables_[i]->Name(), name)) return *tables_[i];
    tables_.push_back(std::make_unique<TGXLocalizedStrings>(this, name));
    return *tables_.back();
}

const TGXLocalizedStrings* TGXLocalizer::FindStrings(const std::string& name) const {
    for (size_t i = tables_.size(); i-- > 0;)
        if (TProfileFile::SameText(tables_[i]->Name(), name)) return tables_[i].get();
    return nullptr;
}

void TGXLocalizer::LoadLanguageFiles(const TGXLanguage& lang, uint16_t id) {
    for (const std::string& entry : lang.Files) {
        size_t bar = entry.find('|');
        if (bar != std::string::npos) {
            std::string prefix = entry.substr(bar + 1);
            auto file = TProfileFile::FromFile(entry.substr(0, bar));
            if (!file) continue;
            auto& lines = Strings(prefix).Lines();
            for (auto& l : file->SectionValues(prefix + ":" + std::to_string(id)))
                lines.push_back(std::move(l));
            continue;
        }
        auto file = TProfileFile::FromFile(entry);
        if (!file) continue;
        for (const std::string& s : file->SectionNames()) {
            size_t colon = s.find(':');
            std::string table = colon == std::string::npos ? s : s.substr(0, colon);
            std::string parent = colon == std::string::npos ? std::string() : s.substr(colon + 1);
            TGXLocalizedStrings& t = Strings(table);
            t.SetParentName(parent);
            for (auto& l : file->SectionValues(s))
                t.Lines().push_back(std::move(l));
        }
    }
}

void TGXLocalizer::SetLanguage(uint16_t id) {
    int l = IndexOfLanguage(id);
    int d = IndexOfLanguage(DefaultLangId);
    if (l < 0) l = IndexOfLanguage(CurrentLangId);
    if (l < 0) l = d;
    if (l >= 0) {
        tables_.clear();
        std::string help = HelpFile;
        if (d >= 0 && d != l) {
            const TGXLanguage& dl = *languages_[static_cast<size_t>(d)];
            LoadLanguageFiles(dl, dl.LangId);
            if (!dl.HelpFile.empty()) help = dl.HelpFile;
        }
        current_ = languages_[static_cast<size_t>(l)].get();
        CurrentLangId = current_->LangId;
        LoadLanguageFiles(*current_, current_->LangId);
        for (auto& t : tables_)
            t->PostProcess();
        if (!current_->HelpFile.empty()) help = current_->HelpFile;
        HelpFile = help;
    }
    NotifyForms();
}

void TGXLocalizer::RegisterForm(void* window, TLocalizeMethod method) {
    if (active_ && method) method(window);
    listeners_.emplace_back(window, std::move(method));
}

void TGXLocalizer::UnregisterForm(void* window) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [window](const auto& p) { return p.first == window; }),
                     listeners_.end());
}

void TGXLocalizer::NotifyForms() {
    active_ = true;
    // A window may register or unregister while it localizes itself.
    auto listeners = listeners_;
    for (auto& [window, method] : listeners) {
        bool stillRegistered = std::any_of(listeners_.begin(), listeners_.end(),
                                           [w = window](const auto& p) { return p.first == w; });
        if (stillRegistered && method) method(window);
    }
}
