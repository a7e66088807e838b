#include "examples/TranslateExampleModel.h"

#include <cstdio>

#include "examples/ExampleEditorModel.h"
#include "forms/AnsiText.h"
#include "forms/MessageFormat.h"

namespace {

using K = TComponentKind;
using I = TTranslateExampleFormId;

// Every component carries a Tag of its own, so that a language file can give it caption and hint.
constexpr TComponentRow kRows[] = {
    FORM_ROW(I::Panel1, K::Panel).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btOpen, K::Button).In(I::Panel1).Caption("Open").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btSave, K::Button).In(I::Panel1).Caption("Save").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btSaveAs, K::Button).In(I::Panel1).Caption("Save as").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btHelp, K::Button).In(I::Panel1).Caption("Help").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::lbNotes, K::Label).Caption("List of notes").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::lstNotes, K::ListBox).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::grbFirstLanguage, K::GroupBox).Caption("First language").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::cmbFirstLanguage, K::Combo).In(I::grbFirstLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::memFirstLanguage, K::Memo).In(I::grbFirstLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::lbDisplayTime1, K::Label).In(I::grbFirstLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::grbSecondLanguage, K::GroupBox).Caption("Second language").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::cmbSecondLanguage, K::Combo).In(I::grbSecondLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::memSecondLanguage, K::Memo).In(I::grbSecondLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::lbSecondTime, K::Label)
        .In(I::grbSecondLanguage)
        .Caption("Display time, ms")
        .TagFrom(kTranslateFirstTag),
    FORM_ROW(I::edtSecondTime, K::Pane).In(I::grbSecondLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btModifySecond, K::Button)
        .In(I::grbSecondLanguage)
        .Caption("Modify")
        .TagFrom(kTranslateFirstTag),
    FORM_ROW(I::grbLanguage, K::GroupBox).Caption("Language").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::edtLanguage, K::Edit).In(I::grbLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::lstLanguage, K::ListBox).In(I::grbLanguage).TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btAddLanguage, K::Button).In(I::grbLanguage).Caption("Add").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btRenameLanguage, K::Button).In(I::grbLanguage).Caption("Rename").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btDeleteLanguage, K::Button).In(I::grbLanguage).Caption("Delete").TagFrom(kTranslateFirstTag),
    FORM_ROW(I::btExit, K::Button).Caption("Exit").TagFrom(kTranslateFirstTag),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
static_assert(kTranslateFirstTag + static_cast<int>(I::Count) <= kTranslateCaptionKey,
              "tags apart from keys");

bool ValidIndex(int i, size_t n) {
    return i >= 0 && static_cast<size_t>(i) < n;
}

} // namespace

std::span<const TComponentRow> TranslateExampleFormRows() {
    return kRows;
}

TRect TranslateExampleFormClient() {
    return {0, 0, 640, 478};
}

TFormLayout LayoutTranslateExampleForm() {
    TFormLayout l(std::size(kRows));
    l.Place(I::Panel1, At(0, 0, 640, 34));
    l.Place(I::btOpen, At(4, 4, 96, 26));
    l.Place(I::btSave, At(104, 4, 96, 26));
    l.Place(I::btSaveAs, At(204, 4, 116, 26));
    l.Place(I::btHelp, At(324, 4, 96, 26));
    l.Place(I::lbNotes, At(8, 42, 300, 16));
    l.Place(I::lstNotes, At(8, 60, 300, 374));

    l.Place(I::grbFirstLanguage, At(316, 42, 316, 132));
    l.Place(I::cmbFirstLanguage, At(10, 20, 200, 200));
    l.Place(I::memFirstLanguage, At(10, 48, 296, 56));
    l.Place(I::lbDisplayTime1, At(10, 110, 296, 16));

    l.Place(I::grbSecondLanguage, At(316, 180, 316, 150));
    l.Place(I::cmbSecondLanguage, At(10, 20, 200, 200));
    l.Place(I::memSecondLanguage, At(10, 48, 296, 56));
    l.Place(I::lbSecondTime, At(10, 116, 106, 16));
    l.Place(I::edtSecondTime, At(118, 112, 92, 22));
    l.Place(I::btModifySecond, At(216, 111, 90, 26));

    l.Place(I::grbLanguage, At(316, 336, 316, 98));
    l.Place(I::edtLanguage, At(10, 22, 180, 22));
    l.Place(I::lstLanguage, At(10, 48, 180, 42));
    l.Place(I::btAddLanguage, At(200, 18, 106, 23));
    l.Place(I::btRenameLanguage, At(200, 43, 106, 23));
    l.Place(I::btDeleteLanguage, At(200, 68, 106, 23));

    l.Place(I::btExit, At(548, 442, 84, 26));
    return l;
}

int RefreshedSelection(int oldCount, int oldIndex, const std::string& oldText,
                       const std::vector<std::string>& items) {
    if (oldIndex < 0 || items.empty()) return -1;
    if (oldCount != static_cast<int>(items.size())) {
        for (size_t i = 0; i < items.size(); ++i)
            if (SameTextAnsi(items[i], oldText)) return static_cast<int>(i);
        return 0;
    }
    return ValidIndex(oldIndex, items.size()) ? oldIndex : 0;
}

TCloseStep CloseStep(bool modified, TCloseAnswer answer) {
    if (!modified) return TCloseStep::Close;
    switch (answer) {
    case TCloseAnswer::Yes:
        return TCloseStep::SaveThenClose;
    case TCloseAnswer::No:
        return TCloseStep::Close;
    default:
        return TCloseStep::Stay;
    }
}

bool TExampleTranslator::Open(const std::filesystem::path& path) {
    const bool ok = example_.LoadFromPath(path);
    notes_.clear();
    // After a failure the window shows nothing, so nothing of an earlier file may stay behind
    // to be saved under another name.
    if (!ok) {
        example_.Clear();
        example_.ImageInfo = {};
    }
    if (ok)
        for (int i = 0; i < example_.Count(); ++i)
            if (example_[i]->Kind == kCmdNote) notes_.push_back(i);
    modified_ = false;
    return ok;
}

std::string TExampleTranslator::Caption(const std::string& plain, const std::string& format) const {
    if (example_.FileName.empty()) return plain;
    return FormatMessageText(format, {ExtractFileName(example_.FileName)});
}

std::vector<std::string> TExampleTranslator::NoteRows(int language) {
    example_.SetCurrentLanguage(language);
    std::vector<std::string> rows;
    rows.reserve(notes_.size());
    for (size_t i = 0; i < notes_.size(); ++i) {
        int32_t time = 0;
        std::string text;
        example_.GetNote(example_[notes_[i]], time, text);
        char head[48];
        std::snprintf(head, sizeof head, "%d) %d ms, ", static_cast<int>(i + 1), static_cast<int>(time));
        rows.push_back(head + OneLine(text));
    }
    return rows;
}

TNoteView TExampleTranslator::ShowNote(int row, int firstLanguage, int secondLanguage,
                                       const std::string& labelFormat) {
    TNoteView v;
    if (!ValidIndex(row, notes_.size())) return v;
    const TShowCommand* c = example_[notes_[static_cast<size_t>(row)]];
    int32_t firstTime = 0;
    if (ValidIndex(firstLanguage, example_.Languages.size())) {
        example_.SetCurrentLanguage(firstLanguage);
        example_.GetNote(c, firstTime, v.firstText);
        // Only the first "%d" is a number: a language file's text is never a format of its own.
        v.firstTimeLabel = labelFormat;
        const size_t at = v.firstTimeLabel.find("%d");
        if (at != std::string::npos) v.firstTimeLabel.replace(at, 2, std::to_string(firstTime));
        v.first = true;
    }
    if (ValidIndex(secondLanguage, example_.Languages.size())) {
        example_.SetCurrentLanguage(secondLanguage);
        example_.GetNote(c, v.secondTime, v.secondText);
        if (v.secondTime == 0) v.secondTime = firstTime;
        v.second = true;
    }
    return v;
}

bool TExampleTranslator::ModifySecond(int row, int secondLanguage, int32_t time, const std::string& text) {
    if (!ValidIndex(row, notes_.size()) || !ValidIndex(secondLanguage, example_.Languages.size()))
        return false;
    TShowCommand* c = example_[notes_[static_cast<size_t>(row)]];
    example_.SetCurrentLanguage(secondLanguage);
    FillMissingNotes(example_, *c);
    example_.SetNote(c, time, text);
    modified_ = true;
    return true;
}

int TExampleTranslator::AddLanguage(const std::string& name, bool& added) {
    added = false;
    if (name.empty()) return -1;
    for (size_t i = 0; i < example_.Languages.size(); ++i)
        if (SameTextAnsi(example_.Languages[i], name)) return static_cast<int>(i);
    example_.AddLanguage(name);
    added = true;
    modified_ = true;
    return static_cast<int>(example_.Languages.size()) - 1;
}

bool TExampleTranslator::RenameLanguage(int index, const std::string& name) {
    if (name.empty() || !ValidIndex(index, example_.Languages.size())) return false;
    if (LanguageNameTaken(example_.Languages, name, index)) return false;
    example_.RenameLanguage(index, name);
    modified_ = true;
    return true;
}

bool TExampleTranslator::DeleteLanguage(int index) {
    if (!ValidIndex(index, example_.Languages.size()) || example_.Languages.size() < 2) return false;
    example_.DeleteLanguage(index);
    modified_ = true;
    return true;
}

bool TExampleTranslator::SaveTo(const std::filesystem::path& path) {
    const bool ok = example_.SaveToPath(path);
    if (ok) modified_ = false;
    return ok;
}

TExampleTranslator::TEnabling TExampleTranslator::Enabled(int noteRow, bool languageTextEmpty,
                                                          int languageRow, bool languageTextTaken) const {
    const bool lang = ValidIndex(languageRow, example_.Languages.size());
    return {modified_, ValidIndex(noteRow, notes_.size()), !languageTextEmpty,
            !languageTextEmpty && lang && !languageTextTaken, example_.Languages.size() > 1 && lang};
}
