#include "workspace/LanguageForm.h"

#include <algorithm>

#include "forms/AnsiText.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "localization/PathUtil.h"

namespace {

using K = TComponentKind;
using I = TLanguageFormId;

// Note 1 tells what the dialog does now: the windows take the new texts at once.
constexpr TComponentRow kRows[] = {
    FORM_ROW(I::lbLanguageFile, K::Label).Caption("Language file:", kMsgLanguageFileLabel),
    FORM_ROW(I::cbLanguageFiles, K::Combo),
    FORM_ROW(I::lbLanguage, K::Label).Caption("Language: "),
    FORM_ROW(I::GroupBox1, K::GroupBox),
    FORM_ROW(I::Label2, K::Label)
        .In(I::GroupBox1)
        .Caption("Note 1: the language chosen here applies at once to every open window.", kMsgLanguageNote1),
    FORM_ROW(I::Label1, K::Label)
        .In(I::GroupBox1)
        .Caption("Note 2: if you've created the language file yourself contacting the authors, the plugin "
                 "may crash.",
                 kMsgLanguageNote2),
    FORM_ROW(I::btOK, K::Button).Caption("OK"),
    FORM_ROW(I::btCancel, K::Button).Caption("Cancel", 35),
    FORM_ROW(I::btHelp, K::Button).Caption("Help", 36),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");

// The list's order: letter case ignored, then as written, so that the order is total.
bool ListOrder(const std::string& a, const std::string& b) {
    const int order = CompareTextAnsi(a, b);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

std::span<const TComponentRow> LanguageFormRows() {
    return kRows;
}

TRect LanguageFormClient() {
    return {0, 0, 420, 236};
}

TFormLayout LayoutLanguageForm() {
    TFormLayout l(std::size(kRows));
    l.Place(I::lbLanguageFile, At(12, 15, 110, 16));
    l.Place(I::cbLanguageFiles, At(126, 11, 282, 200)); // drop-down height included
    l.Place(I::lbLanguage, At(12, 44, 396, 16));
    l.Place(I::GroupBox1, At(12, 68, 396, 120));
    l.Place(I::Label2, At(10, 20, 376, 48));
    l.Place(I::Label1, At(10, 72, 376, 40));
    l.Place(I::btOK, At(152, 198, 80, 26));
    l.Place(I::btCancel, At(240, 198, 80, 26));
    l.Place(I::btHelp, At(328, 198, 80, 26));
    return l;
}

TLanguageFileChoice OfferLanguageFiles(std::vector<std::string> files,
                                       const std::optional<std::string>& stored) {
    TLanguageFileChoice c;
    std::sort(files.begin(), files.end(), ListOrder);
    c.files = std::move(files);
    const std::string wanted = stored.value_or(kDefaultLanguageFile);
    for (size_t i = 0; i < c.files.size(); ++i)
        if (c.files[i] == wanted) {
            c.selected = static_cast<int>(i);
            break;
        }
    return c;
}

std::string LanguageFolderOf(const std::string& programFolder) {
    return tgpath::Join(tgpath::ExcludeTrailingSeparator(programFolder), "Language");
}

std::string LanguageFileOf(const std::string& programFolder, const std::string& entry) {
    return tgpath::Join(LanguageFolderOf(programFolder), entry);
}

std::string LanguageLabelOf(const std::string& programFolder, const std::string& entry) {
    return "Language: " + LanguageNameOf(programFolder, entry);
}

std::string LanguageNameOf(const std::string& programFolder, const std::string& entry) {
    return TLanguage::ReadLanguageName(LanguageFileOf(programFolder, entry));
}

std::string LanguageLabelPrefix(const TLanguage& language) {
    const std::string prefix = language.GetSectionMessage("Messages", kMsgLanguageLabel);
    return (prefix.empty() ? std::string("Language:") : prefix) + " ";
}

bool AcceptLanguageFile(const std::string& programFolder, const std::string& entry, TRegistryStore& registry,
                        TLanguage& language, TXLanguage& xlanguage, std::string& languageName) {
    if (entry.empty()) return false;
    const std::string path = LanguageFileOf(programFolder, entry);
    LoadLanguageFile(path, language, xlanguage, languageName);
    WriteLanguageFileName(registry, path);
    return true;
}
