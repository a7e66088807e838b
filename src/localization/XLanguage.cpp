#include "localization/XLanguage.h"

#include <filesystem>
#include <system_error>

#include "localization/PathUtil.h"
#include "localization/TextUtil.h"

TXLanguage::TEnvironment TXLanguage::DefaultEnvironment() {
    TEnvironment env;
    env.FileExists = [](const std::string& path) {
        std::error_code ec;
        return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
    };
    env.LongPathName = [](const std::string& path) { return path; };
    env.ReadResource = [](const std::string&) { return std::optional<std::string>(); };
    return env;
}

TXLanguage::TXLanguage(std::string programFolder, TEnvironment env)
    : programFolder_(tgpath::IncludeTrailingSeparator(std::move(programFolder))), env_(std::move(env)) {}

std::string TXLanguage::Unescape(const std::string& s) {
    return ReplaceAll(ReplaceAll(s, "\\s", " "), "\\n", "\n");
}

void TXLanguage::Open(const std::string& name) {
    profile_.reset();
    fileName_.clear();

    std::string candidates[] = {
        name,
        env_.LongPathName ? env_.LongPathName(name) : name,
        programFolder_ + name,
        programFolder_ + "Language" + tgpath::kSeparator + name,
    };
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        // The file itself, else the same name with the extension ".ini"; the one that exists is read.
        for (const std::string& path : {c, tgpath::ChangeFileExt(c, ".ini")}) {
            if (!env_.FileExists || !env_.FileExists(path)) continue;
            if (auto file = TProfileFile::FromFile(path)) {
                profile_ = std::make_unique<TProfileFile>(std::move(*file));
                fileName_ = path;
            } else {
                profile_ = std::make_unique<TProfileFile>();
            }
            return;
        }
    }
    if (env_.ReadResource) {
        if (auto text = env_.ReadResource(name))
            profile_ = std::make_unique<TProfileFile>(TProfileFile::FromText(*text));
    }
}

std::string TXLanguage::Text(int32_t id) const {
    if (!profile_) return {};
    return Unescape(profile_->ReadString(sectionName_, std::to_string(id)));
}

void TXLanguage::Translate(int32_t id, TLocalizableComponent& component, const std::string& section) {
    if (!profile_) return;
    if (!section.empty() && section != sectionName_) sectionName_ = section;
    std::string text = Text(id);
    if (text.empty()) return;
    std::string caption = text, hint;
    if (size_t bar = text.find('|'); bar != std::string::npos) {
        caption = text.substr(0, bar);
        hint = text.substr(bar + 1);
    }
    if (!caption.empty()) component.SetTextProperty("Caption", caption);
    if (!hint.empty()) component.SetTextProperty("Hint", hint);
}

void TXLanguage::TranslateTree(TLocalizableComponent& root, const std::string& section) {
    if (root.Tag() > 0) Translate(root.Tag(), root, section);
    for (size_t i = 0; i < root.ChildCount(); ++i)
        if (TLocalizableComponent* child = root.Child(i)) TranslateTree(*child, section);
}
