#include "examples/win32/ExampleEditorForm.h"

#include <algorithm>

#include "forms/ModalResult.h"
#include "localization/LanguageChoice.h"

using I = TMasterEditFormId;

namespace {

uint32_t TimeOfDayMs() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return ((t.wHour * 60u + t.wMinute) * 60u + t.wSecond) * 1000u + t.wMilliseconds;
}

// A text of section "Common" by key, or the built-in English one.
std::string CommonText(const std::string& programFolder, int32_t key, const char* fallback) {
    const std::string t = XLanguage(programFolder).Text(key);
    return t.empty() ? std::string(fallback) : t;
}

} // namespace

bool RunExampleEditor(HWND owner, TPluginExample& example, const std::string& programFolder) {
    TMasterEditForm form(owner, example, programFolder);
    return form.Run(example) == TModalResult::Ok;
}

TMasterEditForm::TMasterEditForm(HWND owner, const TPluginExample& source, const std::string& programFolder,
                                 TClock clock)
    : TFormOf<TMasterEditFormId>(MasterEditFormRows(), {}), editor_(source),
      clock_(clock ? std::move(clock) : TClock(TimeOfDayMs)) {
    // Centred on the screen, owned by the Master.
    const TFormLayout layout = LayoutMasterEditForm();
    CreateDialogForm({.className = "TMasterEditForm",
                      .formName = kMasterEditFormName,
                      .caption = kMasterEditFormCaption,
                      .owner = owner,
                      .client = MasterEditFormClient(),
                      .centredOnScreen = true},
                     layout);
    CreateCommandList(layout);
    noteRect_ = layout.Rect(I::memNote);
    MakeNoteBox(true);
    CreateSpinBox(noteDelay_, I::NoteDelayEdit, layout);
    CreateSpinBox(delay_, I::DelayEdit, layout);
    SetCancelComponent(RowIndex(I::btCancel));
    SendMessageA(Control(I::edtLanguage), EM_LIMITTEXT, kLanguageNameLimit, 0);
    SendMessageA(Control(I::edtImageName), EM_LIMITTEXT, kImageNameMax, 0);

    OnClick(I::btAddNote, [this] { btAddNoteClick(); });
    OnClick(I::btInsertNote, [this] { btInsertNoteClick(); });
    OnClick(I::btModifyNote, [this] { btModifyNoteClick(); });
    OnClick(I::btNoteTimer, [this] { TimerClick(I::btNoteTimer, noteWatch_, noteDelay_); });
    OnClick(I::btAddDelay, [this] { btAddDelayClick(); });
    OnClick(I::btInsertDelay, [this] { btInsertDelayClick(); });
    OnClick(I::btModifyDelay, [this] { btModifyDelayClick(); });
    OnClick(I::btTimer, [this] { TimerClick(I::btTimer, delayWatch_, delay_); });
    OnClick(I::btDeleteCommand, [this] { btDeleteCommandClick(); });
    OnClick(I::btMoveUp, [this] { MoveClick(-1); });
    OnClick(I::btMoveDown, [this] { MoveClick(+1); });
    OnClick(I::btAddLanguage, [this] { btAddLanguageClick(); });
    OnClick(I::btRenameLanguage, [this] { btRenameLanguageClick(); });
    OnClick(I::btDeleteLanguage, [this] { btDeleteLanguageClick(); });
    OnChange(I::lstLanguage, [this] { lstLanguageClick(); });
    OnClick(I::btOK, [this] { EndModal(TModalResult::Ok); });
    OnClick(I::btCancel, [this] { EndModal(TModalResult::Cancel); });

    ApplyTexts(Language(), programFolder);
    SetFormCaption(CommonText(programFolder, kMasterEditCaptionKey, kMasterEditFormCaption));
    startCaption_ = Component(I::btNoteTimer).Caption();
    stopCaption_ = CommonText(programFolder, kStopTimerKey, kStopTimerCaption);

    ListReplace(Control(I::lstLanguage), ExampleLanguageTexts(editor_.Copy().Languages), 0);
    SetText(I::edtImageName, SystemText(editor_.ImageName()));
}

TMasterEditForm::~TMasterEditForm() {
    ReleaseComponentName(commands_);
    ReleaseComponentName(note_);
}

void TMasterEditForm::MakeNoteBox(bool wraps) {
    const TComponentRow& row = MasterEditFormRows()[RowIndex(I::memNote)];
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN |
                        ES_AUTOVSCROLL | (wraps ? 0 : WS_HSCROLL | ES_AUTOHSCROLL);
    HWND box = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, noteRect_.left, noteRect_.top,
                               noteRect_.right - noteRect_.left, noteRect_.bottom - noteRect_.top,
                               ControlAt(row.parent), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!box) throw std::runtime_error("cannot create memNote");
    SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(ComponentFont()), FALSE);
    // A note may be longer than the box's usual limit of typed text, and still be edited.
    SendMessageA(box, EM_LIMITTEXT, 0, 0);
    // The tab order stays where the box was.
    if (note_) {
        SetWindowPos(box, note_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const bool focused = GetFocus() == note_;
        ReleaseComponentName(note_);
        DestroyWindow(note_);
        if (focused) SetFocus(box);
    }
    SetComponentName(box, row.name);
    note_ = box;
    noteWraps_ = wraps;
    AdoptWindow(RowIndex(I::memNote), box);
}

void TMasterEditForm::ShowNote(const std::string& text) {
    const bool wraps = NoteWraps(text);
    if (wraps != noteWraps_) MakeNoteBox(wraps);
    SetText(I::memNote, SystemText(text));
    SendMessageA(note_, EM_SETMODIFY, FALSE, 0);
}

void TMasterEditForm::CreateCommandList(const TFormLayout& layout) {
    const TRect& r = layout.Rect(I::lstCommands);
    commands_ = CreateWindowExA(
        WS_EX_CLIENTEDGE, "LISTBOX", "",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
        r.left, r.top, r.right - r.left, r.bottom - r.top, Handle(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstCommandId + RowIndex(I::lstCommands))),
        GetModuleHandleA(nullptr), nullptr);
    if (!commands_) throw std::runtime_error("cannot create lstCommands");
    SendMessageA(commands_, WM_SETFONT, reinterpret_cast<WPARAM>(ComponentFont()), FALSE);
    SetComponentName(commands_, "lstCommands");
    AdoptWindow(RowIndex(I::lstCommands), commands_);
}

void TMasterEditForm::CreateSpinBox(TIntEdit& box, I id, const TFormLayout& layout) {
    const TComponentRow& row = MasterEditFormRows()[RowIndex(id)];
    const TRect& r = layout.Rect(id);
    if (!box.Create(ControlAt(row.parent), row.name, r.left, r.top, r.right - r.left, ComponentFont()))
        throw std::runtime_error(std::string("cannot create ") + row.name);
    box.SetMin(kEditorDelayMin);
    box.SetMax(kEditorDelayMax);
    box.SetIncrement(kEditorDelayStep);
    box.SetValue(0);
    box.OnValueChanged = [this] { UpdateButtons(); };
    AdoptWindow(RowIndex(id), box.Handle());
}

TModalResult TMasterEditForm::Run(TPluginExample& target) {
    ShowCommands(-1);
    lstCommandsClick();
    active_ = true;
    UpdateButtons();
    const TModalResult result = ShowModal();
    active_ = false;
    if (result == TModalResult::Ok)
        editor_.Accept(target, SystemFrom(WideWindowText(Control(I::edtImageName))));
    return result;
}

LRESULT TMasterEditForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (msg == WM_COMMAND && reinterpret_cast<HWND>(lp) == commands_ && commands_) {
        if (HIWORD(wp) == LBN_SELCHANGE) lstCommandsClick();
    } else {
        r = TFormOf<TMasterEditFormId>::HandleMessage(msg, wp, lp);
    }
    // The enabling rules follow every message but the pointer's moves.
    if (active_ && msg != WM_MOUSEMOVE && msg != WM_NCMOUSEMOVE && msg != WM_SETCURSOR && msg != WM_NCHITTEST)
        UpdateButtons();
    return r;
}

std::vector<int> TMasterEditForm::SelectedRows() const {
    std::vector<int> rows;
    const int n = ListCount(commands_);
    for (int i = 0; i < n; ++i)
        if (SendMessageA(commands_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) rows.push_back(i);
    return rows;
}

int TMasterEditForm::CurrentRow() const {
    // The row with the focus rectangle, while it is selected.
    const int caret = static_cast<int>(SendMessageA(commands_, LB_GETCARETINDEX, 0, 0));
    if (caret < 0 || caret >= ListCount(commands_)) return -1;
    return SendMessageA(commands_, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0 ? caret : -1;
}

void TMasterEditForm::ShowCommands(int row) {
    const std::vector<int> keep = SelectedRows();
    const int caret = static_cast<int>(SendMessageA(commands_, LB_GETCARETINDEX, 0, 0));
    const int top = static_cast<int>(SendMessageA(commands_, LB_GETTOPINDEX, 0, 0));
    ListReplace(commands_, SystemTexts(editor_.Rows()), -1);
    const int n = ListCount(commands_);
    SendMessageA(commands_, LB_SETTOPINDEX, static_cast<WPARAM>(std::clamp(top, 0, std::max(n - 1, 0))), 0);
    if (row >= 0 && row < n) {
        SendMessageA(commands_, LB_SETSEL, TRUE, row);
        SendMessageA(commands_, LB_SETCARETINDEX, static_cast<WPARAM>(row), FALSE);
        return;
    }
    for (int i : keep)
        if (i < n) SendMessageA(commands_, LB_SETSEL, TRUE, i);
    if (caret >= 0 && caret < n) SendMessageA(commands_, LB_SETCARETINDEX, static_cast<WPARAM>(caret), FALSE);
}

void TMasterEditForm::UpdateButtons() {
    if (updating_ || !commands_) return;
    updating_ = true;
    TEditorView v;
    v.languageSelected = ListSelection(Control(I::lstLanguage)) >= 0;
    v.currentRow = CurrentRow();
    v.selectedCount = static_cast<int>(SelectedRows().size());
    v.memoEmpty = GetWindowTextLengthA(Control(I::memNote)) == 0;
    v.memoModified = SendMessageA(Control(I::memNote), EM_GETMODIFY, 0, 0) != 0;
    v.noteDelay = noteDelay_.Value();
    v.delay = delay_.Value();
    const std::string name = ExampleLanguageFrom(WideWindowText(Control(I::edtLanguage)));
    v.languageTextEmpty = name.empty();
    v.languageTextTaken =
        LanguageNameTaken(editor_.Copy().Languages, name, ListSelection(Control(I::lstLanguage)));
    ApplyEnabled(editor_.EnabledStates(v));
    updating_ = false;
}

void TMasterEditForm::lstCommandsClick() {
    const TRowFill f = editor_.RowClicked(CurrentRow());
    if (f.note) {
        ShowNote(f.text);
        noteDelay_.SetValue(f.time);
    } else if (f.delay) {
        delay_.SetValue(f.time);
    }
}

void TMasterEditForm::NoteInserted(int index) {
    if (index < 0) return;
    ShowCommands(index);
    SendMessageA(Control(I::memNote), EM_SETMODIFY, FALSE, 0);
}

void TMasterEditForm::btAddNoteClick() {
    NoteInserted(editor_.AddNote(noteDelay_.Value(), SystemFrom(WideWindowText(Control(I::memNote)))));
}

void TMasterEditForm::btInsertNoteClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    NoteInserted(
        editor_.InsertNote(noteDelay_.Value(), SystemFrom(WideWindowText(Control(I::memNote))), row));
}

void TMasterEditForm::btModifyNoteClick() {
    if (!editor_.ModifyNote(CurrentRow(), noteDelay_.Value(),
                            SystemFrom(WideWindowText(Control(I::memNote)))))
        return;
    ShowCommands(-1);
    SendMessageA(Control(I::memNote), EM_SETMODIFY, FALSE, 0);
}

void TMasterEditForm::btAddDelayClick() {
    ShowCommands(editor_.AddDelay(delay_.Value()));
}

void TMasterEditForm::btInsertDelayClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    ShowCommands(editor_.InsertDelay(delay_.Value(), row));
}

void TMasterEditForm::btModifyDelayClick() {
    if (editor_.ModifyDelay(CurrentRow(), delay_.Value())) ShowCommands(-1);
}

void TMasterEditForm::btDeleteCommandClick() {
    std::vector<bool> selected(static_cast<size_t>(ListCount(commands_)), false);
    for (int i : SelectedRows())
        selected[static_cast<size_t>(i)] = true;
    const std::vector<int> gone = editor_.DeleteSelected(selected);
    // The list loses the same rows, so that what stays selected is what was.
    for (int i : gone)
        SendMessageA(commands_, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
}

void TMasterEditForm::MoveClick(int delta) {
    if (SelectedRows().size() != 1) return;
    const int to = editor_.Move(CurrentRow(), delta);
    if (to >= 0) ShowCommands(to);
}

void TMasterEditForm::TimerClick(I button, TStopwatch& watch, TIntEdit& box) {
    if (!watch.Running()) {
        watch.Start(clock_());
        SetDown(button, true);
        SetText(button, stopCaption_);
        return;
    }
    // The box holds at most its maximum.
    box.SetValue(std::min(watch.Stop(clock_()), kEditorDelayMax));
    SetDown(button, false);
    SetText(button, startCaption_);
}

void TMasterEditForm::btAddLanguageClick() {
    std::string name;
    if (!TypedExampleLanguage(I::edtLanguage, name)) return;
    bool added = false;
    const int index = editor_.AddLanguage(name, added);
    if (index < 0) return;
    ListReplace(Control(I::lstLanguage), ExampleLanguageTexts(editor_.Copy().Languages),
                added ? ListSelection(Control(I::lstLanguage)) : index);
    if (added) {
        SetText(I::edtLanguage, "");
    } else {
        // The example has it already: it is shown as chosen instead of listed twice.
        SelectLanguageRow(index);
    }
}

void TMasterEditForm::btRenameLanguageClick() {
    const int row = ListSelection(Control(I::lstLanguage));
    std::string name;
    if (row < 0 || !TypedExampleLanguage(I::edtLanguage, name) || !editor_.RenameLanguage(row, name)) return;
    ListSetText(Control(I::lstLanguage), row,
                ExampleLanguageText(editor_.Copy().Languages[static_cast<size_t>(row)]));
    SetText(I::edtLanguage, "");
}

void TMasterEditForm::btDeleteLanguageClick() {
    const int next = editor_.DeleteLanguage(ListSelection(Control(I::lstLanguage)));
    if (next < 0) return;
    ListReplace(Control(I::lstLanguage), ExampleLanguageTexts(editor_.Copy().Languages), next);
    SelectLanguageRow(next);
}

void TMasterEditForm::lstLanguageClick() {
    SelectLanguageRow(ListSelection(Control(I::lstLanguage)));
}

void TMasterEditForm::SelectLanguageRow(int row) {
    if (row < 0 || row >= editor_.LanguageCount()) return;
    editor_.SelectLanguage(row);
    ShowCommands(-1);
    lstCommandsClick();
    SetText(I::edtLanguage, ExampleLanguageText(editor_.Copy().Languages[static_cast<size_t>(row)]));
}
