#include "workspace/LanguageForm.h"

#include <algorithm>

#include "forms/AnsiText.h"
#include "localization/Language.h"
#include "localization/LanguageChoice.h"
#include "localization/PathUtil.h"

namespace {

using K = TComponentKind;
using I = TLanguageFormId;

constexpr uint16_t P(I id) {
    return RowIndex(id);
}

#define ROW(id, kind, parent, caption)                                                                       \
    TComponentRow {                                                                                          \
        RowIndex(I::id), #id, kind, parent, caption, "", 0, 0, 0, TGlyph::None, 0                            \
    }

constexpr TComponentRow kRows[] = {
    ROW(lbLanguageFile, K::Label, kFormParent, "Language file:"),
    ROW(cbLanguageFiles, K::Combo, kFormParent, ""),
    ROW(lbLanguage, K::Label, kFormParent, "Language: "),
    ROW(GroupBox1, K::GroupBox, kFormParent, ""),
    ROW(Label2, K::Label, P(I::GroupBox1),
        "Note 1: the changes you are making here cannot be applied dynamically. You'll need to restart the "
        "plugin after closing this dialog."),
    ROW(Label1, K::Label, P(I::GroupBox1),
        "Note 2: if you've created the language file yourself contacting the authors, the plugin may crash."),
    ROW(btOK, K::Button, kFormParent, "OK"),
    ROW(btCancel, K::Button, kFormParent, "Cancel"),
    ROW(btHelp, K::Button, kFormParent, "Help"),
};
#undef ROW
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");

TRect At(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
}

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
    return "Language: " + TLanguage::ReadLanguageName(LanguageFileOf(programFolder, entry));
}

bool AcceptLanguageFile(const std::string& programFolder, const std::string& entry, TRegistryStore& registry,
                        TLanguage& language, TXLanguage& xlanguage, std::string& languageName) {
    if (entry.empty()) return false;
    const std::string path = LanguageFileOf(programFolder, entry);
    LoadLanguageFile(path, language, xlanguage, languageName);
    WriteLanguageFileName(registry, path);
    return true;
}
