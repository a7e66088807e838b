#include "collections/win32/EditColListForm.h"

#include "forms/win32/ApplicationHelp.h"

using I = TEditColListId;

TfrmEditColList::TfrmEditColList(HWND owner, const std::string& caption, TSpaceColorList& list,
                                 uint32_t imageKind)
    : TColorControlsForm<TEditColListId>(EditColListRows(), {}), list_(list),
      model_(list, imageKind, DialogMessage(kMsgFirstPointPrefix)) {
    CreateColorDialog("TfrmEditColList", kEditColListName, caption, owner, EditColListClient(),
                      LayoutEditColList());
    ConnectColorControls(model_, [this](const TDialogActions& a) { Done(a); });
    OnChange(I::lstPoints, [this] {
        const int sel = static_cast<int>(SendMessageA(Control(I::lstPoints), LB_GETCURSEL, 0, 0));
        Run([this, sel] { return model_.SelectPoint(sel); });
    });
    OnClick(I::btAdd, [this] { Run([this] { return model_.Add(); }); });
    OnClick(I::btDelete, [this] { Run([this] { return model_.Delete(); }); });
    OnClick(I::btOk, [this] { btOkClick(); });
    OnClick(I::btCancel, [this] { EndModal(TModalResult::Cancel); });
    OnClick(I::btHelp, [] {
        if (ApplicationHelp()) ApplicationHelp()(TEditColListModel::HelpContext());
    });
    SetEnabled(I::btHelp, static_cast<bool>(ApplicationHelp()));
    FillList();
    ShowColorControls();
    SetText(I::lbSum, model_.SumText());
}

void TfrmEditColList::FillList() {
    // The first entry begins with a message of the language file; the others are numbers.
    ListReplace(Control(I::lstPoints), LanguageTexts(model_.Items()), model_.Selected());
}

void TfrmEditColList::Done(const TDialogActions& a) {
    if (a.listChanged) FillList();
    SetText(I::lbSum, model_.SumText());
    if (a.warning) MessageBoxOwned(DialogMessage(a.warning), kDialogCaption, MB_OK | MB_ICONWARNING);
}

bool TfrmEditColList::PaintChild(uint16_t index, HDC dc) {
    return PaintColorBox(index, dc);
}

void TfrmEditColList::btOkClick() {
    model_.Ok(list_);
    EndModal(TModalResult::Ok);
}
