#include "examples/ExampleEditorModel.h"

#include <cstdio>

#include "forms/AnsiText.h"

namespace {

using K = TComponentKind;
using I = TMasterEditFormId;

// Every component carries a Tag of its own, so that a language file can give it caption and hint.
constexpr TComponentRow kRows[] = {
    FORM_ROW(I::lbCommands, K::Label).Caption("List of commands").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::lstCommands, K::Pane).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::grbNote, K::GroupBox).Caption("Note").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::lbNoteText, K::Label).In(I::grbNote).Caption("Text").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::memNote, K::Pane).In(I::grbNote).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::lbNoteDelay, K::Label)
        .In(I::grbNote)
        .Caption("Display time, ms")
        .TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::NoteDelayEdit, K::Pane).In(I::grbNote).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btNoteTimer, K::ToolButton)
        .In(I::grbNote)
        .Caption(kStartTimerCaption)
        .TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btAddNote, K::Button).In(I::grbNote).Caption("Add").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btInsertNote, K::Button).In(I::grbNote).Caption("Insert").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btModifyNote, K::Button).In(I::grbNote).Caption("Modify note").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::GroupBox1, K::GroupBox).Caption("Delay, ms").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::DelayEdit, K::Pane).In(I::GroupBox1).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btTimer, K::ToolButton)
        .In(I::GroupBox1)
        .Caption(kStartTimerCaption)
        .TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btAddDelay, K::Button).In(I::GroupBox1).Caption("Add").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btInsertDelay, K::Button).In(I::GroupBox1).Caption("Insert").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btModifyDelay, K::Button)
        .In(I::GroupBox1)
        .Caption("Modify delay")
        .TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btDeleteCommand, K::Button).Caption("Delete command(s)").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btMoveUp, K::Button).Caption("Up").Hint("Move command up").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btMoveDown, K::Button).Caption("Down").Hint("Move command down").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::GroupBox2, K::GroupBox).Caption("Language").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::edtLanguage, K::Edit).In(I::GroupBox2).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::lstLanguage, K::ListBox).In(I::GroupBox2).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btAddLanguage, K::Button).In(I::GroupBox2).Caption("Add").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btRenameLanguage, K::Button).In(I::GroupBox2).Caption("Rename").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btDeleteLanguage, K::Button).In(I::GroupBox2).Caption("Delete").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::lbImageName, K::Label).Caption("Image name").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::edtImageName, K::Edit).TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btOK, K::Button).Caption("OK").TagFrom(kMasterEditFirstTag),
    FORM_ROW(I::btCancel, K::Button).Caption("Cancel").TagFrom(kMasterEditFirstTag),
};
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
static_assert(kMasterEditFirstTag + static_cast<int>(I::Count) <= kMasterEditCaptionKey,
              "tags apart from keys");

std::string Formatted(const char* format, int32_t n, const std::string& text) {
    char head[64];
    std::snprintf(head, sizeof head, format, static_cast<int>(n));
    return head + text;
}

} // namespace

std::span<const TComponentRow> MasterEditFormRows() {
    return kRows;
}

TRect MasterEditFormClient() {
    return {0, 0, 640, 452};
}

TFormLayout LayoutMasterEditForm() {
    TFormLayout l(std::size(kRows));
    l.Place(I::lbCommands, At(8, 8, 300, 16));
    l.Place(I::lstCommands, At(8, 26, 300, 346));
    l.Place(I::btDeleteCommand, At(8, 380, 140, 26));
    l.Place(I::btMoveUp, At(156, 380, 72, 26));
    l.Place(I::btMoveDown, At(236, 380, 72, 26));

    l.Place(I::grbNote, At(316, 8, 316, 190));
    l.Place(I::lbNoteText, At(10, 20, 200, 16));
    l.Place(I::memNote, At(10, 38, 296, 70));
    l.Place(I::lbNoteDelay, At(10, 118, 106, 16));
    l.Place(I::NoteDelayEdit, At(118, 114, 92, 22));
    l.Place(I::btNoteTimer, At(216, 113, 90, 24));
    l.Place(I::btAddNote, At(10, 152, 90, 26));
    l.Place(I::btInsertNote, At(106, 152, 90, 26));
    l.Place(I::btModifyNote, At(202, 152, 104, 26));

    l.Place(I::GroupBox1, At(316, 204, 316, 88));
    l.Place(I::DelayEdit, At(10, 24, 92, 22));
    l.Place(I::btTimer, At(108, 23, 90, 24));
    l.Place(I::btAddDelay, At(10, 54, 90, 26));
    l.Place(I::btInsertDelay, At(106, 54, 90, 26));
    l.Place(I::btModifyDelay, At(202, 54, 104, 26));

    l.Place(I::GroupBox2, At(316, 298, 316, 108));
    l.Place(I::edtLanguage, At(10, 22, 180, 22));
    l.Place(I::lstLanguage, At(10, 50, 180, 50));
    l.Place(I::btAddLanguage, At(200, 20, 106, 24));
    l.Place(I::btRenameLanguage, At(200, 48, 106, 24));
    l.Place(I::btDeleteLanguage, At(200, 76, 106, 24));

    l.Place(I::lbImageName, At(8, 420, 84, 16));
    l.Place(I::edtImageName, At(96, 416, 212, 22));
    l.Place(I::btOK, At(456, 414, 84, 26));
    l.Place(I::btCancel, At(548, 414, 84, 26));
    return l;
}

std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CommandRow(const TExampleList& example, int index) {
    const TShowCommand* c = example[index];
    if (!c) return {};
    switch (c->Kind) {
    case kCmdMouse: {
        const auto& m = static_cast<const TMouseCommand&>(*c);
        return "Mouse: " + MouseActionName(m.Action) + ", " + AnchorName(m.Anchor & 0xFF);
    }
    case kCmdNote: {
        int32_t time = 0;
        std::string text;
        example.GetNote(c, time, text);
        return Formatted("Note: %d ms, ", time, OneLine(text));
    }
    case kCmdDelay:
        return Formatted("Delay: %d ms", static_cast<const TDelayCommand&>(*c).Delay, "");
    case kCmdOpenFile:
        return "Open file: " + ExtractFileName(static_cast<const TShowCmdOpenFile&>(*c).FileName);
    default:
        return {};
    }
}

void FillMissingNotes(const TExampleList& example, TShowCommand& command) {
    if (command.Kind != kCmdNote) return;
    TNoteList& notes = static_cast<TNoteCommand&>(command).Notes;
    while (notes.Count() < static_cast<int>(example.Languages.size()))
        notes.AddNote(0, "");
}

int32_t TStopwatch::Stop(uint32_t now) {
    running_ = false;
    const int64_t d = static_cast<int64_t>(now) - static_cast<int64_t>(start_);
    const int64_t a = d < 0 ? -d : d;
    return a > INT32_MAX ? INT32_MAX : static_cast<int32_t>(a);
}

TExampleEditor::TExampleEditor(const TPluginExample& source) : imageName_(source.ImageInfo.ImageName) {
    copy_.Assign(source);
    if (copy_.Languages.empty()) copy_.AddLanguage("English");
    copy_.SetCurrentLanguage(0);
}

std::vector<std::string> TExampleEditor::Rows() const {
    std::vector<std::string> rows;
    rows.reserve(static_cast<size_t>(copy_.Count()));
    for (int i = 0; i < copy_.Count(); ++i)
        rows.push_back(CommandRow(copy_, i));
    return rows;
}

int TExampleEditor::InsertNote(int32_t time, const std::string& text, int index) {
    return copy_.InsertNote(time, text, index);
}

bool TExampleEditor::ModifyNote(int index, int32_t time, const std::string& text) {
    TShowCommand* c = copy_[index];
    if (!c || c->Kind != kCmdNote || copy_.CurrentLanguage() < 0) return false;
    FillMissingNotes(copy_, *c);
    copy_.SetNote(c, time, text);
    return true;
}

int TExampleEditor::InsertDelay(int32_t ms, int index) {
    if (index < 0) index = 0;
    if (index > copy_.Count()) index = copy_.Count();
    copy_.InsertDelay(ms, index);
    return index;
}

bool TExampleEditor::ModifyDelay(int index, int32_t ms) {
    TShowCommand* c = copy_[index];
    if (!c || c->Kind != kCmdDelay) return false;
    static_cast<TDelayCommand&>(*c).Delay = ms;
    return true;
}

TRowFill TExampleEditor::RowClicked(int index) const {
    TRowFill f;
    const TShowCommand* c = copy_[index];
    if (!c) return f;
    if (c->Kind == kCmdNote) {
        f.note = true;
        copy_.GetNote(c, f.time, f.text);
    } else if (c->Kind == kCmdDelay) {
        f.delay = true;
        f.time = static_cast<const TDelayCommand&>(*c).Delay;
    }
    return f;
}

std::vector<int> TExampleEditor::DeleteSelected(std::vector<bool> selected) {
    std::vector<int> gone;
    size_t i = 0;
    while (i < selected.size() && static_cast<int>(i) < copy_.Count()) {
        if (selected[i]) {
            copy_.Delete(static_cast<int>(i));
            selected.erase(selected.begin() + static_cast<ptrdiff_t>(i));
            gone.push_back(static_cast<int>(i));
        } else {
            ++i;
        }
    }
    return gone;
}

int TExampleEditor::Move(int index, int delta) {
    const int to = index + delta;
    if (index < 0 || index >= copy_.Count() || to < 0 || to >= copy_.Count() || delta == 0) return -1;
    copy_.Move(index, to);
    return to;
}

int TExampleEditor::AddLanguage(const std::string& name, bool& added) {
    added = false;
    if (name.empty()) return -1;
    for (size_t i = 0; i < copy_.Languages.size(); ++i)
        if (SameTextAnsi(copy_.Languages[i], name)) return static_cast<int>(i);
    copy_.AddLanguage(name);
    added = true;
    return LanguageCount() - 1;
}

bool LanguageNameTaken(const std::vector<std::string>& languages, const std::string& name, int except) {
    for (size_t i = 0; i < languages.size(); ++i)
        if (static_cast<int>(i) != except && SameTextAnsi(languages[i], name)) return true;
    return false;
}

bool TExampleEditor::RenameLanguage(int index, const std::string& name) {
    if (name.empty() || index < 0 || index >= LanguageCount()) return false;
    if (LanguageNameTaken(copy_.Languages, name, index)) return false;
    copy_.RenameLanguage(index, name);
    return true;
}

int TExampleEditor::DeleteLanguage(int index) {
    // The last language stays: notes need one to be read and written in.
    if (index < 0 || index >= LanguageCount() || LanguageCount() < 2) return -1;
    copy_.DeleteLanguage(index);
    const int next = index < LanguageCount() ? index : LanguageCount() - 1;
    copy_.SetCurrentLanguage(next);
    return next;
}

std::vector<TStateOf<TMasterEditFormId>> TExampleEditor::EnabledStates(const TEditorView& v) const {
    const bool command = v.currentRow >= 0 && v.currentRow < copy_.Count() && copy_.Count() > 0;
    const TShowCommand* c = command ? copy_[v.currentRow] : nullptr;
    bool noteChanged = false;
    bool delayChanged = false;
    if (c && c->Kind == kCmdNote) {
        int32_t time = 0;
        std::string text;
        copy_.GetNote(c, time, text);
        noteChanged = v.memoModified || v.noteDelay != time;
    }
    if (c && c->Kind == kCmdDelay) delayChanged = v.delay != static_cast<const TDelayCommand&>(*c).Delay;
    const bool lang = v.languageSelected;
    return {
        {I::btAddNote, lang && !v.memoEmpty},
        {I::btInsertNote, lang && command && !v.memoEmpty},
        {I::btModifyNote, c && c->Kind == kCmdNote && lang && noteChanged},
        {I::btAddDelay, v.delay != 0},
        {I::btInsertDelay, command && v.delay != 0},
        {I::btModifyDelay, delayChanged},
        {I::btDeleteCommand, v.selectedCount > 0},
        {I::btMoveUp, v.selectedCount == 1 && command && v.currentRow > 0},
        {I::btMoveDown, v.selectedCount == 1 && command && v.currentRow < copy_.Count() - 1},
        {I::btAddLanguage, !v.languageTextEmpty},
        {I::btRenameLanguage, !v.languageTextEmpty && lang && !v.languageTextTaken},
        {I::btDeleteLanguage, LanguageCount() > 1 && lang},
    };
}

void TExampleEditor::Accept(TPluginExample& source, const std::string& imageName) const {
    source.Assign(copy_);
    source.ImageInfo.ImageName = imageName.substr(0, kImageNameMax);
}

bool NoteWraps(const std::string& text) {
    // Only CR LF ends a line in the box; a lone CR or LF does not.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end - start > kNoteWrapLimit) return false;
        start = end + 2;
    }
    return true;
}
