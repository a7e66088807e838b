#include "workspace/win32/MainFormPalette.h"

#include <commdlg.h>

#include <cstring>
#include <stdexcept>

#include "collections/ColorClipboard.h"
#include "collections/ColorFormModel.h"
#include "collections/EditColListModel.h"
#include "collections/ProgramFiles.h"
#include "collections/win32/Clipboard.h"
#include "collections/win32/ColorForm.h"
#include "collections/win32/EditColListForm.h"
#include "forms/MessageFormat.h"
#include "forms/win32/FileDialog.h"
#include "forms/win32/Text.h"
#include "platform/FilePath.h"
#include "workspace/win32/ImagePane.h"
#include "workspace/win32/MainFormOptions.h"

namespace {

using I = TMainId;

// Entries of the Collection submenu.
constexpr UINT kFirstCollectionCommand = 0xC000;
constexpr UINT kLastCollectionCommand = 0xCFFF;

} // namespace

void TStripCommands::CreateStrip() {
    TPalettePanelModel& m = host_.State().Strip;
    m.SetButtons(10);
    m.SetButtonWidth(25);
    m.SetButtonHeight(25);
    m.SetMoveVisible(true);
    m.SetMoveLeft(false);
    m.SetDrawPictures(false);
    m.SetDragEnabled(false);
    TFormOf<I>& f = host_.Form();
    strip_ = std::make_unique<TPalettePanel>(&m);
    if (!strip_->Create(f.Control(I::OptionPanel), MainRow(I::cmpPalette).name, 0, 0))
        throw std::runtime_error("cannot create the palette strip");
    // The comment's 30 characters wrap onto the label's two lines, inside a long word too; the
    // hint shows the whole line.
    HWND comment = f.Control(I::lbComment);
    SetWindowLongA(comment, GWL_STYLE, GetWindowLongA(comment, GWL_STYLE) | SS_EDITCONTROL | SS_NOPREFIX);
    strip_->OnColorChanged = [this] { SelectionChanged(); };
    strip_->OnColorClick = [this, &f] {
        // As if sbtRefRegion was pressed: the colour-region tool.
        SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(f.Component(I::sbtRefRegion).CommandId(), BN_CLICKED),
                     reinterpret_cast<LPARAM>(f.Control(I::sbtRefRegion)));
    };
    strip_->OnDblClick = [this] { StripDblClick(); };
    strip_->OnContextMenu = [this, &f](POINT at) {
        CollectionPopup();
        f.Popup(I::CollectionPopupMenu, at);
    };
}

void TStripCommands::ConnectHandlers(TRegistryStore& registry) {
    TWorkspaceState& state = host_.State();
    commands_ = std::make_unique<TPaletteCommands>(state.Strip, *state.Collection);
    clipboardFormat_ = RegisterClipboardFormatA("QZ_ColorCollection format");
    TFormOf<I>& f = host_.Form();
    f.OnClick(I::btAddColor, [this] { AddColor(); });
    f.OnClick(I::mnAddColor, [this] { AddColor(); });
    f.OnClick(I::btEditColor, [this] { EditColor(); });
    f.OnClick(I::mnEditColor, [this] { EditColor(); });
    f.OnClick(I::btDeleteColor, [this] { DeleteColor(); });
    f.OnClick(I::mnDeleteColor, [this] { DeleteColor(); });
    f.OnClick(I::btOpenCollection, [this] { OpenCollectionClick(); });
    f.OnClick(I::mnOpenCollection, [this] { OpenCollectionClick(); });
    f.OnClick(I::btSaveCollectionAs, [this] { SaveCollectionKeepingWork(false); });
    f.OnClick(I::mnSaveCollectionAs, [this] { SaveCollectionKeepingWork(false); });
    f.OnClick(I::CopyColorMenuItem, [this] { CopyColorClick(); });
    f.OnClick(I::PasteColorMenuItem, [this] { PasteColorClick(); });
    f.OnClick(I::btEditWhiteSheet, [this] { EditPointsClick(true); });
    f.OnClick(I::btEditBlackPaint, [this] { EditPointsClick(false); });
    f.OnClick(I::CollectionManagerSpeedButton, [this, &registry] { OrganizerClick(registry); });
    strip_->Refresh();
    SelectionChanged();
    // Until the popup menu first opens.
    f.SetEnabled(I::CopyColorMenuItem, commands_->CopyEnabled());
    f.SetEnabled(I::PasteColorMenuItem, IsClipboardFormatAvailable(clipboardFormat_) != FALSE);
}

void TStripCommands::Place(const TFormLayout& layout) {
    const TRect& r = layout.Rect(I::cmpPalette);
    SetWindowPos(strip_->Handle(), nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    strip_->Refresh();
}

void TStripCommands::ApplyTexts() {
    const TFormComponent& c = host_.Form().Component(I::cmpPalette);
    strip_->SetScrollHint(c.Extra("ScrollHint"));
    strip_->SetMoveHint(c.Extra("MoveHint"));
}

void TStripCommands::SelectionChanged() {
    TWorkspaceState& state = host_.State();
    TFormOf<I>& f = host_.Form();
    const TSelectionView v = SelectionView(state.Strip);
    if (v.selected) state.Workflow.ActiveColor = v.activeColor;
    f.SetText(I::lbActiveColor, v.activeColorText);
    // The collection's own text: stored text.
    f.SetStoredText(I::lbComment, v.commentText);
    f.Component(I::lbComment).SetShownHint(StoredText(v.commentText));
    for (I id : {I::btEditColor, I::mnEditColor})
        f.SetEnabled(id, v.editEnabled);
    for (I id : {I::btDeleteColor, I::mnDeleteColor})
        f.SetEnabled(id, v.deleteEnabled);
    // The left pane draws new colour regions with the active colour.
    host_.Pane(0).SetActiveColor(&state.Workflow.ActiveColor);
}

void TStripCommands::StripDblClick() {
    if (commands_->DoubleClickEdits())
        EditColor();
    else
        AddColor();
}

void TStripCommands::AddColor() {
    const TColorDialogStart s = commands_->AddStart(host_.State().Workflow.ActiveColor);
    TfrmColor dialog(Handle(), TColorFormModel::TMode::Add, s.comment, s.color);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    strip_->Apply(commands_->AddFromDialog(dialog.Result().color, dialog.Result().comment));
}

void TStripCommands::EditColor() {
    const std::optional<TColorDialogStart> s = commands_->EditStart(host_.State().Workflow.ActiveColor);
    if (!s) return;
    TfrmColor dialog(Handle(), TColorFormModel::TMode::Edit, s->comment, s->color);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    strip_->Apply(commands_->EditFromDialog(dialog.Result().color, dialog.Result().comment));
}

void TStripCommands::DeleteColor() {
    strip_->Apply(commands_->Delete());
}

std::string TStripCommands::CollectionDialogFolder() const {
    return host_.State().ProgramFolder;
}

bool TStripCommands::AskSaveModified() {
    const TWorkspaceState& state = host_.State();
    const TModifiedDecision d = BeforeOpen(state.Strip.Modified, !state.Collection->FileName().empty());
    if (!d.ask || host_.Ask(host_.Message(kMsgCollectionModified), MB_YESNO | MB_ICONWARNING) != IDYES)
        return true;
    return SaveCollectionKeepingWork(d.onYes == TSaveStep::SaveToCurrent) != TSaveOutcome::Cancelled;
}

TStripCommands::TSaveOutcome TStripCommands::SaveCollectionKeepingWork(bool toCurrentFile) {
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
        if (host_.AskAboutCollection(kMsgCollectionSaveElsewhere, MB_YESNO | MB_ICONWARNING) != IDYES)
            return TSaveOutcome::Declined;
        toCurrentFile = false;
    }
}

void TStripCommands::OpenCollectionClick() {
    if (!AskSaveModified()) return;
    const std::optional<std::filesystem::path> path = AskFileName(
        Handle(), {false, kCollectionFilter, PathFromSystem(CollectionDialogFolder()), kCollectionExtension});
    if (!path) return;
    ApplyCommand(commands_->OpenCollection(*path));
}

void TStripCommands::ApplyCommand(const TCommandResult& r) {
    if (r.message) host_.AskAboutCollection(r.message, MB_OK | MB_ICONERROR);
    strip_->Apply(r.strip);
}

void TStripCommands::CopyColorClick() {
    HWND owner = Handle();
    if (const std::optional<std::vector<uint8_t>> bytes = commands_->Copy())
        if (PutOnClipboard(owner, clipboardFormat_, *bytes))
            host_.Form().SetEnabled(I::PasteColorMenuItem, true);
}

void TStripCommands::PasteColorClick() {
    if (const std::optional<std::vector<uint8_t>> bytes = ClipboardBytes(Handle(), clipboardFormat_))
        strip_->Apply(commands_->Paste(*bytes));
}

void TStripCommands::CollectionPopup() {
    TFormOf<I>& f = host_.Form();
    HMENU popup = f.Menu(I::CollectionPopupMenu);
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
    // Through the wide calls: a name outside the system's code page is listed and opened whole.
    collectionFolder_ = commands_->CollectionsFolder(host_.State().ProgramFolder);
    const TPopupState s =
        PopupState(host_.State().Strip, IsClipboardFormatAvailable(clipboardFormat_) != FALSE,
                   FindFileNames(collectionFolder_, L"*.col"));
    collectionFiles_ = s.collections;
    f.SetEnabled(I::CopyColorMenuItem, s.copyEnabled);
    f.SetEnabled(I::PasteColorMenuItem, s.pasteEnabled);
    if (!s.collectionsVisible) return;
    collectionMenu_.Reset(CreatePopupMenu());
    for (size_t i = 0; i < collectionFiles_.size() && kFirstCollectionCommand + i <= kLastCollectionCommand;
         ++i)
        AppendMenuW(collectionMenu_.Get(), MF_STRING, kFirstCollectionCommand + i,
                    collectionFiles_[i].native().c_str());
    // After "Save collection as...", before the divider of Copy and Paste.
    int at = GetMenuItemCount(popup);
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetMenuItemID(popup, i) == f.Component(I::mnSaveCollectionAs).CommandId()) at = i + 1;
    InsertMenuA(popup, static_cast<UINT>(at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    // The entry's caption is a language text, in its file's code page.
    InsertMenuW(popup, static_cast<UINT>(at + 1), MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(collectionMenu_.Get()),
                LanguageText(f.Component(I::CollectionMenuItem).Caption()).c_str());
}

bool TStripCommands::CollectionCommand(UINT id) {
    if (id < kFirstCollectionCommand || id > kLastCollectionCommand) return false;
    const size_t index = id - kFirstCollectionCommand;
    if (index < collectionFiles_.size()) CollectionFileClick(index);
    return true;
}

void TStripCommands::CollectionFileClick(size_t index) {
    // The folder as it was when the menu opened, before the question may save elsewhere.
    std::wstring path = collectionFolder_.native();
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += collectionFiles_.at(index).native();
    if (!AskSaveModified()) return;
    ApplyCommand(commands_->OpenCollection(std::filesystem::path(std::move(path))));
}

void TStripCommands::EditPointsClick(bool white) {
    TWorkspaceState& state = host_.State();
    TSpaceColorList& list = white ? state.Workflow.WhitePoints : state.Workflow.BlackPoints;
    TfrmEditColList dialog(Handle(), host_.Message(white ? kMsgWhitePointsCaption : kMsgBlackPointsCaption),
                           list, state.ImageMode);
    if (dialog.ShowModal() != TModalResult::Ok) return;
    options_.FillPointBox(white ? I::cmbWhitePoints : I::cmbBlackPoints, list);
}

void TStripCommands::AddFromImage(const TSpaceColor& color) {
    strip_->Apply(commands_->AddFromImage(color));
}

void TStripCommands::TakeExampleCollection(TPaletteList& collection, TSnapshotRead read,
                                           const std::string& exampleFile) {
    TWorkspaceState& state = host_.State();
    // The user's collection is kept in its file before the example's takes the strip.
    TMainCollection& c = *state.Collection;
    if (state.SaveOnExit && !c.FileName().empty()) {
        // A file that cannot be written would lose the changes: another name is offered.
        if (c.SaveCollection(c.FileName()) != TCollectionMessage::None && state.Strip.Modified &&
            host_.AskAboutCollection(kMsgCollectionSaveElsewhere, MB_YESNO | MB_ICONWARNING) == IDYES)
            SaveCollectionKeepingWork(false);
    } else if (state.SaveOnExit && state.Strip.Modified &&
               host_.Ask(host_.Message(kMsgCollectionModified), MB_YESNO | MB_ICONWARNING) == IDYES) {
        SaveCollectionKeepingWork(false); // changed colours without a file of their own
    }
    c.SetFileName("");
    if (read == TSnapshotRead::Ok) {
        state.Strip.List().Swap(collection);
    } else {
        state.Strip.List().Clear();
        // The collection inside the example: the example's file is named.
        host_.Ask(LanguageTextWith(
                      FormatMessageText(host_.Message(static_cast<int>(TCollectionMessage::LoadFailed)),
                                        {exampleFile}),
                      exampleFile),
                  MB_OK | MB_ICONERROR);
    }
    strip_->Apply(state.Strip.Reset());
    state.Strip.SetHint(c.Hint());
    strip_->SetHint(c.Hint());
    state.Strip.Modified = false;
    SelectionChanged();
    state.SaveOnExit = false;
}

void TStripCommands::SaveModifiedAtExit() {
    const TWorkspaceState& state = host_.State();
    if (!state.Collection || !commands_) return;
    const TModifiedDecision d =
        AtExit(state.Strip.Modified, !state.Collection->FileName().empty(), state.SaveOnExit);
    if (d.unasked == TSaveStep::SaveToCurrent) {
        SaveCollectionKeepingWork(true);
    } else if (d.ask &&
               host_.Ask(host_.Message(kMsgCollectionModified), MB_YESNO | MB_ICONWARNING) == IDYES) {
        SaveCollectionKeepingWork(false);
    }
}
