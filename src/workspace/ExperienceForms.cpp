#include "workspace/ExperienceForms.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "forms/MessageFormat.h"
#include "localization/Language.h"
#include "localization/PathUtil.h"
#include "workspace/Startup.h"
#include "workspace/Workflow.h"

namespace {

using K = TComponentKind;

using S = TSaveExperienceFormId;
constexpr TComponentRow kSaveRows[] = {
    FORM_ROW(S::lbTitle, K::Label).Caption("Title:", 113),
    FORM_ROW(S::edtTitle, K::Edit),
    FORM_ROW(S::lbComment, K::Label).Caption("Comment:", 38),
    FORM_ROW(S::memComment, K::Memo),
    FORM_ROW(S::btSave, K::Button).Caption("Save", 112),
    FORM_ROW(S::btCancel, K::Button).Caption("Cancel", 35),
};
static_assert(std::size(kSaveRows) == static_cast<size_t>(S::Count), "one row per id");
static_assert(RowsInIdOrder(kSaveRows), "rows in the order of their ids");

using E = TEditExperienceFormId;
constexpr TComponentRow kEditRows[] = {
    FORM_ROW(E::lbExperience, K::Label).Caption("Experiences:", 116),
    FORM_ROW(E::lstExperience, K::ListBox),
    FORM_ROW(E::lbTitle, K::Label).Caption("Title:", 113),
    FORM_ROW(E::edtTitle, K::Edit),
    FORM_ROW(E::lbComment, K::Label).Caption("Comment:", 38),
    FORM_ROW(E::memComment, K::Memo),
    FORM_ROW(E::btModify, K::Button).Caption("Modify", 95),
    FORM_ROW(E::btDelete, K::Button).Caption("Delete", 42),
    FORM_ROW(E::btOK, K::Button).Caption("OK"),
    FORM_ROW(E::btCancel, K::Button).Caption("Cancel", 35),
    FORM_ROW(E::btHelp, K::Button).Caption("Help", 36),
};
static_assert(std::size(kEditRows) == static_cast<size_t>(E::Count), "one row per id");
static_assert(RowsInIdOrder(kEditRows), "rows in the order of their ids");

using L = TSelectLanguageFormId;
constexpr TComponentRow kSelectRows[] = {
    FORM_ROW(L::lbSelectLanguage, K::Label)
        .Caption("Select your language for the example:", kMsgSelectLanguageLabel),
    FORM_ROW(L::lstLanguages, K::ListBox),
    FORM_ROW(L::btOK, K::Button).Caption("OK"),
    FORM_ROW(L::btCancel, K::Button).Caption("Cancel", 35),
};
static_assert(std::size(kSelectRows) == static_cast<size_t>(L::Count), "one row per id");
static_assert(RowsInIdOrder(kSelectRows), "rows in the order of their ids");

} // namespace

std::span<const TComponentRow> SaveExperienceFormRows() {
    return kSaveRows;
}
std::span<const TComponentRow> EditExperienceFormRows() {
    return kEditRows;
}
std::span<const TComponentRow> SelectLanguageFormRows() {
    return kSelectRows;
}

TRect SaveExperienceFormClient() {
    return {0, 0, 372, 226};
}

TFormLayout LayoutSaveExperienceForm() {
    TFormLayout l(std::size(kSaveRows));
    l.Place(S::lbTitle, At(10, 10, 352, 16));
    l.Place(S::edtTitle, At(10, 28, 352, 22));
    l.Place(S::lbComment, At(10, 60, 352, 16));
    l.Place(S::memComment, At(10, 78, 352, 102));
    l.Place(S::btSave, At(170, 190, 92, 26));
    l.Place(S::btCancel, At(270, 190, 92, 26));
    return l;
}

TRect EditExperienceFormClient() {
    return {0, 0, 540, 306};
}

TFormLayout LayoutEditExperienceForm() {
    TFormLayout l(std::size(kEditRows));
    l.Place(E::lbExperience, At(10, 10, 206, 16));
    l.Place(E::lstExperience, At(10, 28, 206, 268));
    l.Place(E::lbTitle, At(226, 10, 304, 16));
    l.Place(E::edtTitle, At(226, 28, 304, 22));
    l.Place(E::lbComment, At(226, 60, 304, 16));
    l.Place(E::memComment, At(226, 78, 304, 150));
    l.Place(E::btModify, At(226, 236, 100, 26));
    l.Place(E::btDelete, At(334, 236, 100, 26));
    l.Place(E::btOK, At(242, 270, 92, 26));
    l.Place(E::btCancel, At(340, 270, 92, 26));
    l.Place(E::btHelp, At(438, 270, 92, 26));
    return l;
}

TRect SelectLanguageFormClient() {
    return {0, 0, 300, 222};
}

TFormLayout LayoutSelectLanguageForm() {
    TFormLayout l(std::size(kSelectRows));
    l.Place(L::lbSelectLanguage, At(10, 10, 280, 16));
    l.Place(L::lstLanguages, At(10, 30, 280, 146));
    l.Place(L::btOK, At(106, 186, 88, 26));
    l.Place(L::btCancel, At(202, 186, 88, 26));
    return l;
}

bool SaveHistoryAsExperience(TCorrectionList& history, const std::string& folder, const std::string& title,
                             const std::string& comment, std::string& path, uint8_t& status) {
    history.Title = title;
    history.Comment = comment;
    path = tgpath::Join(tgpath::ExcludeTrailingSeparator(folder), NewExperienceName(folder));
    const bool ok = history.SaveToFile(path);
    status = history.Status;
    return ok;
}

uint8_t ApplyStoredExperience(TWorkflow& workflow, const std::string& path) {
    TCorrectionList read;
    // A file that cannot be read changes nothing: the history and the processed image stay.
    if (!read.LoadFromFile(path))
        return read.Status != kExpOk ? read.Status : static_cast<uint8_t>(kExpReadError);
    workflow.ApplyExperience(read);
    return kExpOk;
}

std::string ApplyFailureText(const TLanguage& language, uint8_t status, const std::string& path) {
    if (status == kExpOk) return {};
    return FormatMessageText(language.GetSectionMessage("Messages", kExperienceOpenFailedMessage), {path});
}

TExperienceEditor::TExperienceEditor(std::vector<std::string> paths) : paths_(std::move(paths)) {
    // One title per path, so the list stays parallel; an unreadable header lists as empty.
    for (const std::string& p : paths_) {
        TCorrectionList header;
        titles_.push_back(
            ListedExperienceTitle(header.LoadHeaderFromFile(p) ? header.Title : std::string(), p));
    }
    Select(paths_.empty() ? -1 : 0);
}

void TExperienceEditor::Select(int index) {
    selected_ = index >= 0 && static_cast<size_t>(index) < paths_.size() ? index : -1;
    title_.clear();
    comment_.clear();
    if (selected_ < 0) return;
    TCorrectionList header;
    if (header.LoadHeaderFromFile(paths_[static_cast<size_t>(selected_)])) {
        title_ = header.Title;
        comment_ = header.Comment;
    }
}

bool TExperienceEditor::ModifyEnabled(const std::string& title, const std::string& comment) const {
    return selected_ >= 0 && (title != title_ || comment != comment_);
}

bool TExperienceEditor::Modify(const std::string& title, const std::string& comment, uint8_t& status) {
    status = kExpOk;
    if (selected_ < 0) return false;
    const std::string& path = paths_[static_cast<size_t>(selected_)];
    if (!list_.LoadFromFile(path)) {
        status = list_.Status != kExpOk ? list_.Status : static_cast<uint8_t>(kExpReadError);
        return false;
    }
    list_.Title = title;
    list_.Comment = comment;
    const bool ok = list_.SaveToFile(path);
    list_.Clear();
    if (!ok) {
        status = kExpWriteError;
        return false;
    }
    title_ = title;
    comment_ = comment;
    titles_[static_cast<size_t>(selected_)] = ListedExperienceTitle(title, path);
    return true;
}

void TExperienceEditor::Delete() {
    if (selected_ < 0) return;
    const size_t i = static_cast<size_t>(selected_);
    toDelete_.push_back(paths_[i]);
    paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(i));
    titles_.erase(titles_.begin() + static_cast<std::ptrdiff_t>(i));
    Select(std::min(selected_, static_cast<int>(paths_.size()) - 1));
}

int TExperienceEditor::Commit() {
    int failed = 0;
    for (const std::string& p : toDelete_) {
        std::error_code ec;
        if (!std::filesystem::remove(p, ec)) ++failed;
    }
    toDelete_.clear();
    return failed;
}

int SelectedLanguageRow(int languageCount, int currentLanguage) {
    return currentLanguage >= 0 && currentLanguage < languageCount ? currentLanguage : -1;
}
