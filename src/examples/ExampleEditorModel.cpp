#include "examples/ExampleEditorModel.h"

#include <cstdio>

#include "forms/AnsiText.h"

namespace {

using K = TComponentKind;
using I = TMasterEditFormId;

constexpr uint16_t P(I id) {
    return RowIndex(id);
}

// Every component carries a Tag of its own, so that a language file can give it caption and hint.
#define ROW(id, kind, parent, caption, hint)                                                                 \
    TComponentRow {                                                                                          \
        RowIndex(I::id), #id, kind, parent, caption, hint, 0, 0, kMasterEditFirstTag + RowIndex(I::id),      \
            TGlyph::None, 0                                                                                  \
    }

constexpr TComponentRow kRows[] = {
    ROW(lbCommands, K::Label, kFormParent, "List of commands", ""),
    ROW(lstCommands, K::Pane, kFormParent, "", ""),
    ROW(grbNote, K::GroupBox, kFormParent, "Note", ""),
    ROW(lbNoteText, K::Label, P(I::grbNote), "Text", ""),
    ROW(memNote, K::Pane, P(I::grbNote), "", ""),
    ROW(lbNoteDelay, K::Label, P(I::grbNote), "Display time, ms", ""),
    ROW(NoteDelayEdit, K::Pane, P(I::grbNote), "", ""),
    ROW(btNoteTimer, K::ToolButton, P(I::grbNote), kStartTimerCaption, ""),
    ROW(btAddNote, K::Button, P(I::grbNote), "Add", ""),
    ROW(btInsertNote, K::Button, P(I::grbNote), "Insert", ""),
    ROW(btModifyNote, K::Button, P(I::grbNote), "Modify note", ""),
    ROW(GroupBox1, K::GroupBox, kFormParent, "Delay, ms", ""),
    ROW(DelayEdit, K::Pane, P(I::GroupBox1), "", ""),
    ROW(btTimer, K::ToolButton, P(I::GroupBox1), kStartTimerCaption, ""),
    ROW(btAddDelay, K::Button, P(I::GroupBox1), "Add", ""),
    ROW(btInsertDelay, K::Button, P(I::GroupBox1), "Insert", ""),
    ROW(btModifyDelay, K::Button, P(I::GroupBox1), "Modify delay", ""),
    ROW(btDeleteCommand, K::Button, kFormParent, "Delete command(s)", ""),
    ROW(btMoveUp, K::Button, kFormParent, "Up", "Move command up"),
    ROW(btMoveDown, K::Button, kFormParent, "Down", "Move command down"),
    ROW(GroupBox2, K::GroupBox, kFormParent, "Language", ""),
    ROW(edtLanguage, K::Edit, P(I::GroupBox2), "", ""),
    ROW(lstLanguage, K::ListBox, P(I::GroupBox2), "", ""),
    ROW(btAddLanguage, K::Button, P(I::GroupBox2), "Add", ""),
    ROW(btRenameLanguage, K::Button, P(I::GroupBox2), "Rename", ""),
    ROW(btDeleteLanguage, K::Button, P(I::GroupBox2), "Delete", ""),
    ROW(lbImageName, K::Label, kFormParent, "Image name", ""),
    ROW(edtImageName, K::Edit, kFormParent, "", ""),
    ROW(btOK, K::Button, kFormParent, "OK", ""),
    ROW(btCancel, K::Button, kFormParent, "Cancel", ""),
};
#undef ROW
static_assert(std::size(kRows) == static_cast<size_t>(I::Count), "one row per id");
static_assert(RowsInIdOrder(kRows), "rows in the order of their ids");
static_assert(kMasterEditFirstTag + static_cast<int>(I::Count) <= kMasterEditCaptionKey,
              "tags apart from keys");

TRect At(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w, y + h};
}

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
