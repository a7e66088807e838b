// The main window's palette strip: the strip itself, its events, the collection commands of the
// buttons above it and of its popup menu, the clipboard, the point-list dialogs and the colour
// the from-image tool measures.

#include "workspace/win32/MainForm.h"

#include <commdlg.h>

#include <cstring>

#include "collections/ColorClipboard.h"
#include "collections/ColorFormModel.h"
#include "collections/EditColListModel.h"
#include "collections/ProgramFiles.h"
#include "collections/win32/Clipboard.h"
#include "collections/win32/ColorForm.h"
#include "collections/win32/EditColListForm.h"
#include "forms/win32/FileDialog.h"
#include "platform/FilePath.h"

namespace {

using I = TMainId;

// Entries of the Collection submenu.
constexpr UINT kFirstCollectionCommand = 0xC000;
constexpr UINT kLastCollectionCommand = 0xCFFF;

} // namespace

void TMainForm::CreatePaletteStrip() {
    TPalettePanelModel& m = state_.Strip;
    m.SetButtons(10);
    m.SetButtonWidth(25);
    m.SetButtonHeight(25);
    m.SetMoveVisible(true);
    m.SetMoveLeft(false);
    m.SetDrawPictures(false);
    m.SetDragEnabled(false);
    strip_ = std::make_unique<TPalettePanel>(&m);
    if (!strip_->Create(Control(I::OptionPanel), MainRow(I::cmpPalette).name, 0, 0))
        throw std::runtime_error("cannot create the palette strip");
    AdoptWindow(RowIndex(I::cmpPalette), strip_->Handle());
    // The comment's 30 characters wrap onto the label's two lines, inside a long word too; the
    // hint shows the whole line.
    HWND comment = Control(I::lbComment);
    SetWindowLongA(comment, GWL_STYLE, GetWindowLongA(comment, GWL_STYLE) | SS_EDITCONTROL | SS_NOPREFIX);
    strip_->OnColorChanged = [this] { StripColorChanged(); };
    strip_->OnColorClick = [this] { StripColorClick(); };
    strip_->OnDblClick = [this] { StripDblClick(); };
    strip_->OnContextMenu = [this](POINT at) {
        CollectionPopup();
        Popup(I::CollectionPopupMenu, at);
    };
}

void TMainForm::ConnectPaletteHandlers() {
    commands_ = std::make_unique<TPaletteCommands>(state_.Strip, *state_.Collection);
    OnClick(I::btAddColor, [this] { btAddColorClick(); });
    OnClick(I::mnAddColor, [this] { btAddColorClick(); });
    OnClick(I::btEditColor, [this] { btEditColorClick(); });
    OnClick(I::mnEditColor, [this] { btEditColorClick(); });
    OnClick(I::btDeleteColor, [this] { btDeleteColorClick(); });
    OnClick(I::mnDeleteColor, [this] { btDeleteColorClick(); });
    OnClick(I::btOpenCollection, [this] { btOpenCollectionClick(); });
    OnClick(I::mnOpenCollection, [this] { btOpenCollectionClick(); });
    OnClick(I::btSaveCollectionAs, [this] { btSaveCollectionAsClick(); });
    OnClick(I::mnSaveCollectionAs, [this] { btSaveCollectionAsClick(); });
    OnClick(I::CopyColorMenuItem, [this] { CopyColorMenuItemClick(); });
    OnClick(I::PasteColorMenuItem, [this] { PasteColorMenuItemClick(); });
    OnClick(I::btEditWhiteSheet, [this] { EditPointsClick(true); });
    OnClick(I::btEditBlackPaint, [this] { EditPointsClick(false); });
    strip_->Refresh();
    StripColorChanged();
    // Until the popup menu first opens.
    SetEnabled(I::CopyColorMenuItem, commands_->CopyEnabled());
    SetEnabled(I::PasteColorMenuItem, IsClipboardFormatAvailable(clipboardFormat_) != FALSE);
}

void TMainForm::PlacePaletteStrip(const TFormLayout& layout) {
    const TRect& r = layout.Rect(I::cmpPalette);
    SetWindowPos(strip_->Handle(), nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    strip_->Refresh();
}

void TMainForm::ApplyPaletteTexts() {
    const TFormComponent& c = Component(I::cmpPalette);
    strip_->SetScrollHint(c.Extra("ScrollHint"));
    strip_->SetMoveHint(c.Extra("MoveHint"));
}

void TMainForm::StripColorChanged() {
    const TSelectionView v = SelectionView(state_.Strip);
    if (v.selected) state_.Workflow.ActiveColor = v.activeColor;
    SetText(I::lbActiveColor, v.activeColorText);
    // The collection's own text: stored text.
    SetStoredText(I::lbComment, v.commentText);
    Component(I::lbComment).SetShownHint(StoredText(v.commentText));
    for (I id : {I::btEditColor, I::mnEditColor})
        SetEnabled(id, v.editEnabled);
    for (I id : {I::btDeleteColor, I::mnDeleteColor})
        SetEnabled(id, v.deleteEnabled);
    // The left pane draws new colour regions with the active colour.
    panes_[0]->SetActiveColor(&state_.Workflow.ActiveColor);
}

void TMainForm::StripColorClick() {
    // As if sbtRefRegion was pressed: the colour-region tool.
    SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(Component(I::sbtRefRegion).CommandId(), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(I::sbtRefRegion)));
}

void TMainForm::StripDblClick() {
    if (commands_->DoubleClickEdits())
        btEditColorClick();
    else
        btAddColorClick();
}

void TMainForm::btAddColorClick() {
    const TColorDialogStart s = commands_->AddStart(state_.Workflow.ActiveColor);
    TfrmColor dialog(Handle(), TColorFormModel::TMode::Add, s.comment, s.color);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    strip_->Apply(commands_->AddFromDialog(dialog.Result().color, dialog.Result().comment));
}

void TMainForm::btEditColorClick() {
    const std::optional<TColorDialogStart> s = commands_->EditStart(state_.Workflow.ActiveColor);
    if (!s) return;
    TfrmColor dialog(Handle(), TColorFormModel::TMode::Edit, s->comment, s->color);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    strip_->Apply(commands_->EditFromDialog(dialog.Result().color, dialog.Result().comment));
}

void TMainForm::btDeleteColorClick() {
    strip_->Apply(commands_->Delete());
}

std::string TMainForm::CollectionDialogFolder() const {
    return state_.ProgramFolder;
}

bool TMainForm::AskSaveModified() {
    const TModifiedDecision d = BeforeOpen(state_.Strip.Modified, !state_.Collection->FileName().empty());
    if (!d.ask || Ask(Message(kMsgCollectionModified), MB_YESNO | MB_ICONWARNING) != IDYES) return true;
    return SaveCollectionKeepingWork(d.onYes == TSaveStep::SaveToCurrent) != TSaveOutcome::Cancelled;
}

TMainForm::TSaveOutcome TMainForm::SaveCollectionKeepingWork(bool toCurrentFile) {
    for (;;) {
        TCommandResult r;
        if (toCurrentFile) {
            r = commands_->SaveToCurrent();
        } else {
            const std::optional<std::filesystem::path> path =
                AskFileName(Handle(), {true, kCollectionFilter, PathFromSystem(CollectionDialogFolder()),
                                       kCollectionExtension, OFN_OVERWRITEPROMPT});
            if (!path) return TSaveOutcome::Cancelled;
            r = commands_->SaveCollection(*path);
        }
        strip_->Apply(r.strip);
        if (!r.message) return TSaveOutcome::Saved;
        // Not written: the colours are still only here, so another name is offered.
        if (AskAboutCollection(kMsgCollectionSaveElsewhere, MB_YESNO | MB_ICONWARNING) != IDYES)
            return TSaveOutcome::Declined;
        toCurrentFile = false;
    }
}

void TMainForm::btOpenCollectionClick() {
    if (!AskSaveModified()) return;
    const std::optional<std::filesystem::path> path = AskFileName(
        Handle(), {false, kCollectionFilter, PathFromSystem(CollectionDialogFolder()), kCollectionExtension});
    if (!path) return;
    ApplyCommand(commands_->OpenCollection(*path));
}

bool TMainForm::RunSaveDialog() {
    return SaveCollectionKeepingWork(false) != TSaveOutcome::Cancelled;
}

void TMainForm::btSaveCollectionAsClick() {
    RunSaveDialog();
}

void TMainForm::ApplyCommand(const TCommandResult& r) {
    if (r.message) AskAboutCollection(r.message, MB_OK | MB_ICONERROR);
    strip_->Apply(r.strip);
}

void TMainForm::CopyColorMenuItemClick() {
    if (const std::optional<std::vector<uint8_t>> bytes = commands_->Copy())
        if (PutOnClipboard(Handle(), clipboardFormat_, *bytes)) SetEnabled(I::PasteColorMenuItem, true);
}

void TMainForm::PasteColorMenuItemClick() {
    if (const std::optional<std::vector<uint8_t>> bytes = ClipboardBytes(Handle(), clipboardFormat_))
        strip_->Apply(commands_->Paste(*bytes));
}

void TMainForm::CollectionPopup() {
    HMENU popup = Menu(I::CollectionPopupMenu);
    // The submenu is built anew each time: the folder may have changed since.
    if (collectionMenu_) {
        for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i)
            if (GetSubMenu(popup, i) == collectionMenu_.Get()) {
                RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);     // the submenu
                RemoveMenu(popup, static_cast<UINT>(i - 1), MF_BYPOSITION); // its divider
                break;
            }
        collectionMenu_.Reset();
    }
    collectionFolder_ = SystemFromPath(commands_->CollectionsFolder(state_.ProgramFolder));
    const TPopupState s = PopupState(state_.Strip, IsClipboardFormatAvailable(clipboardFormat_) != FALSE,
                                     FindFiles(collectionFolder_, "*.col"));
    collectionFiles_ = s.collections;
    SetEnabled(I::CopyColorMenuItem, s.copyEnabled);
    SetEnabled(I::PasteColorMenuItem, s.pasteEnabled);
    if (!s.collectionsVisible) return;
    collectionMenu_.Reset(CreatePopupMenu());
    for (size_t i = 0; i < collectionFiles_.size() && kFirstCollectionCommand + i <= kLastCollectionCommand;
         ++i)
        AppendMenuA(collectionMenu_.Get(), MF_STRING, kFirstCollectionCommand + i,
                    collectionFiles_[i].c_str());
    // After "Save collection as...", before the divider of Copy and Paste.
    int at = GetMenuItemCount(popup);
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetMenuItemID(popup, i) == Component(I::mnSaveCollectionAs).CommandId()) at = i + 1;
    InsertMenuA(popup, static_cast<UINT>(at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    // The entry's caption is a language text, in its file's code page; the files' names are the system's.
    InsertMenuW(popup, static_cast<UINT>(at + 1), MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(collectionMenu_.Get()),
                LanguageText(Component(I::CollectionMenuItem).Caption()).c_str());
}

bool TMainForm::CollectionCommand(UINT id) {
    if (id < kFirstCollectionCommand || id > kLastCollectionCommand) return false;
    const size_t index = id - kFirstCollectionCommand;
    if (index < collectionFiles_.size()) CollectionFileClick(index);
    return true;
}

void TMainForm::CollectionFileClick(size_t index) {
    // The folder as it was when the menu opened, before the question may save elsewhere.
    const std::string path = collectionFolder_ + "\\" + collectionFiles_.at(index);
    if (!AskSaveModified()) return;
    ApplyCommand(commands_->OpenCollection(PathFromSystem(path)));
}

void TMainForm::EditPointsClick(bool white) {
    TSpaceColorList& list = white ? state_.Workflow.WhitePoints : state_.Workflow.BlackPoints;
    const I box = white ? I::cmbWhitePoints : I::cmbBlackPoints;
    TfrmEditColList dialog(Handle(), Message(white ? kMsgWhitePointsCaption : kMsgBlackPointsCaption), list,
                           state_.ImageMode);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    FillPointBox(box, list);
}

void TMainForm::ColorFromImage(const TSpaceColor& color) {
    strip_->Apply(commands_->AddFromImage(color));
}

void TMainForm::SaveModifiedAtExit() {
    const TModifiedDecision d =
        AtExit(state_.Strip.Modified, !state_.Collection->FileName().empty(), state_.SaveOnExit);
    if (d.unasked == TSaveStep::SaveToCurrent) {
        SaveCollectionKeepingWork(true);
    } else if (d.ask && Ask(Message(kMsgCollectionModified), MB_YESNO | MB_ICONWARNING) == IDYES) {
        SaveCollectionKeepingWork(false);
    }
}
